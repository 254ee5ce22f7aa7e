#!/usr/bin/env node
// What is on the drive, asked as the page asks it, against `find` listing the same destination
// folders, measured in the same run (medians of the turns):
//   - /api/movies/on-drive for 10,000 movies, the catalogue warm in the backend's cache;
//   - /api/shows/on-drive for 2,000 series with 100,000 episodes in all, the series' episodes
//     warm in the backend (asked of Sonarr once per series list); the first answer, which asks
//     Sonarr for every series, is shown apart.
// Half of each catalogue lies on the drive, its sources beside it, so that sizes are compared.
// Usage: node bench/ondrive/run.mjs [turns]   (after scripts/build; uses e2e/node_modules)
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

import { fakeSettings, saveSettings, startBackend, startFakeServers } from '../../e2e/lib/harness.js';
import { radarrMovie, sonarrEpisode, sonarrSeries, writeFakeLibrary } from '../../e2e/lib/library.js';

const TURNS = Number(process.argv[2] ?? 5);
const MOVIES = 10_000;
const SERIES = 2_000;
const EPISODES_EACH = 50;
const REMOTE = '/srv/media';

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;

async function timed(work) {
  const start = process.hrtime.bigint();
  await work();
  return Number(process.hrtime.bigint() - start) / 1e6;
}

// Writes the one-byte file at `relative` below both the source and the destination folder.
async function place(root, relative) {
  for (const side of ['source', 'dest']) {
    const file = path.join(root, side, relative);
    await mkdir(path.dirname(file), { recursive: true });
    await writeFile(file, 'x');
  }
}

const root = await mkdtemp(path.join(tmpdir(), 'wayfold-bench-ondrive-'));
const movies = Array.from({ length: MOVIES }, (_, i) =>
  radarrMovie({
    id: i + 1,
    title: `Movie ${i + 1}`,
    year: 2000,
    path: `${REMOTE}/movies/Movie ${i + 1}/movie.mkv`,
    size: 1,
  }),
);
const series = [];
const episodes = {};
for (let s = 1; s <= SERIES; s++) {
  series.push(
    sonarrSeries({
      id: s,
      title: `Show ${s}`,
      year: 2000,
      seasons: [
        [1, EPISODES_EACH / 2, 1],
        [2, EPISODES_EACH / 2, 1],
      ],
    }),
  );
  episodes[s] = Array.from({ length: EPISODES_EACH }, (_, e) => {
    const season = e < EPISODES_EACH / 2 ? 1 : 2;
    return sonarrEpisode({
      id: s * 1000 + e,
      seriesId: s,
      seasonNumber: season,
      episodeNumber: e + 1,
      title: `E${e + 1}`,
      path: `${REMOTE}/tv/Show ${s}/Season ${season}/Show ${s} E${e + 1}.mkv`,
      size: 1,
    });
  });
}
for (let i = 0; i < MOVIES; i += 2) await place(root, `movies/Movie ${i + 1}/movie.mkv`);
for (const s of series)
  for (const [index, episode] of episodes[s.id].entries())
    if (index % 2 === 0) await place(root, `tv/${path.relative(`${REMOTE}/tv`, episode.episodeFile.path)}`);

const data = await writeFakeLibrary({ movies, series, episodes });
const servers = await startFakeServers({ data });
const backend = await startBackend();
const find = (folder) => promisify(execFile)('find', [folder], { maxBuffer: 1 << 28 });
try {
  await saveSettings(
    backend,
    fakeSettings(servers, {
      movies_path: path.join(root, 'dest', 'movies'),
      tv_path: path.join(root, 'dest', 'tv'),
      radarr_remote_prefix: `${REMOTE}/movies`,
      radarr_local_prefix: path.join(root, 'source', 'movies'),
      sonarr_remote_prefix: `${REMOTE}/tv`,
      sonarr_local_prefix: path.join(root, 'source', 'tv'),
    }),
  );
  await (await fetch(`${backend.url}/api/movies`)).arrayBuffer();
  const moviesOnDrive = async () => {
    const { on_drive } = await (await fetch(`${backend.url}/api/movies/on-drive`)).json();
    if (on_drive.length !== MOVIES / 2) throw new Error(`${on_drive.length} movies on the drive`);
  };
  const showsOnDrive = async () => {
    const { series: answered } = await (await fetch(`${backend.url}/api/shows/on-drive`)).json();
    const found = answered.reduce((sum, { on_drive }) => sum + on_drive.length, 0);
    if (found !== (SERIES * EPISODES_EACH) / 2) throw new Error(`${found} episodes on the drive`);
  };
  await moviesOnDrive();
  const firstShows = await timed(showsOnDrive);
  const figures = { movies: [], moviesFind: [], shows: [], showsFind: [] };
  for (let turn = 0; turn < TURNS; turn++) {
    figures.movies.push(await timed(moviesOnDrive));
    figures.moviesFind.push(await timed(() => find(path.join(root, 'dest', 'movies'))));
    figures.shows.push(await timed(showsOnDrive));
    figures.showsFind.push(await timed(() => find(path.join(root, 'dest', 'tv'))));
  }
  const [movies, moviesFind, shows, showsFind] = Object.values(figures).map(median);
  console.log(`on the drive, medians of ${TURNS} turns (half of each catalogue there):`);
  console.log(
    `  ${MOVIES} movies, /api/movies/on-drive  ${ms(movies)}   find over the movies folder ${ms(moviesFind)}`,
  );
  console.log(`    ratio ${(movies / moviesFind).toFixed(2)}x (goal <= 1.2x)`);
  console.log(
    `  ${SERIES} series, ${SERIES * EPISODES_EACH} episodes, /api/shows/on-drive  ${ms(shows)}   find over the TV folder ${ms(showsFind)}`,
  );
  console.log(`    (the first answer, asking Sonarr for each series' episodes: ${ms(firstShows)})`);
  console.log(`    ratio ${(shows / showsFind).toFixed(2)}x (goal <= 1.2x)`);
} finally {
  await backend.stop();
  await servers.stop();
  await rm(data, { recursive: true, force: true });
  await rm(root, { recursive: true, force: true });
}
