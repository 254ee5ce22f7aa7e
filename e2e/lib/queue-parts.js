// What the queue's journeys (queue-journey.js) share with the benchmarks, which run outside
// node:test: the fake library of three movies, the folders a batch of them copies through (the
// sources on a FAT32 drive that is paused under a copy to hold it mid-file, or in a plain folder; the
// movies and TV folders on tmpfs drives of fixed sizes), and the queue panel's parts as the page
// shows them.
import { randomBytes } from 'node:crypto';
import { mkdir, mkdtemp, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { fakeSettings, writeFileIn } from './harness.js';
import { radarrMovie, writeFakeLibrary } from './library.js';

const REMOTE = '/volume1/Media/Movies';
const MiB = 1024 * 1024;
const movie = (id, title, year, size) =>
  radarrMovie({ id, title, year, size, path: `${REMOTE}/${title} (${year})/${title}.mkv` });
// The first in each batch is the one held: large enough to be caught mid-file.
export const KNIGHT = movie(1, 'The Dark Knight', 2008, 8 * MiB + 3);
export const HEAT = movie(2, 'Heat', 1995, 3 * MiB + 17);
export const AKIRA = movie(3, 'Akira', 1988, 2 * MiB + 5);
const MOVIES = [KNIGHT, HEAT, AKIRA];

// The fake servers' data folder with the three movies; the caller removes it.
export const writeQueueLibrary = () => writeFakeLibrary({ movies: MOVIES });

// The sources on a FAT32 drive (`held`) or in a plain folder; the movies and TV folders on tmpfs
// drives of the sizes given, or in plain folders (`drives` from openDrives). `dirs.seen(file)` is
// where this process reaches a file of either; the caller removes `dirs.root`.
export async function queueFolders({ drives, held = false, moviesDrive = '32m', tvDrive = null }) {
  const root = await mkdtemp(path.join(tmpdir(), 'wayfold-queue-'));
  const drive = held ? await drives.fat('source') : null;
  const source = drive ? drive.dir : path.join(root, 'source');
  const place = async (name, size) => {
    if (size) return drives.tmpfs(name, size);
    await mkdir(path.join(root, name));
    return path.join(root, name);
  };
  const movies = await place('movies', moviesDrive);
  const tv = await place('tv', tvDrive);
  const seen = drives.seen.bind(drives);
  const dirs = {
    root,
    drive,
    movies,
    tv,
    seen,
    sourceOf: (m) => seen(path.join(source, path.relative(REMOTE, m.movieFile.path))),
    destOf: (m) => seen(path.join(movies, path.relative(REMOTE, m.movieFile.path))),
    settings: (servers) =>
      fakeSettings(servers, {
        movies_path: movies,
        tv_path: tv,
        radarr_remote_prefix: REMOTE,
        radarr_local_prefix: source,
      }),
  };
  for (const m of MOVIES) await writeFileIn(dirs.sourceOf(m), randomBytes(m.movieFile.size));
  // Reads of the held sources go to the drive, not to what writing them left in memory.
  await drive?.remount();
  return dirs;
}

const grid = (page) => page.getByRole('region', { name: 'Movie grid' });
export const card = (page, title) => grid(page).getByRole('button', { name: new RegExp(`^${title}, `) });
export const queuePanel = (page) => page.getByRole('region', { name: '📋 Download Queue' });
export const entry = (page, title) => queuePanel(page).getByRole('listitem', { name: title, exact: true });
export const button = (page, name) => queuePanel(page).getByRole('button', { name, exact: true });
export const startButton = (page) => button(page, '⬇ Start Download');
export const abortButton = (page) => button(page, '✕ Abort');
export const summary = (page) => queuePanel(page).getByRole('region', { name: 'Last batch' });
export const progress = (page) => queuePanel(page).getByRole('region', { name: 'Batch progress' });
export const entryTitles = (page) =>
  queuePanel(page)
    .getByRole('list', { name: 'Queued' })
    .getByRole('listitem')
    .evaluateAll((items) => items.map((item) => item.ariaLabel));

export async function select(page, ...titles) {
  for (const title of titles) await card(page, title).click();
}

// The summary's lines once a batch has ended.
export async function expectSummary(page, lines) {
  for (const line of lines) await summary(page).getByText(line, { exact: true }).waitFor();
}

export const exists = (file) =>
  stat(file).then(
    () => true,
    () => false,
  );
