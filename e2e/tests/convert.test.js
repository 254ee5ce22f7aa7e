// Converting on the way to the drive, with Debian's ffmpeg on the PATH: a 720p clip well above the
// bitrate of "480p · 1.5 Mbps" is converted to an MP4 of 480 lines, and a clip already under it is
// copied as it is. The clips are made here with ffmpeg; the sources lie on a FAT32 drive slowed
// under the conversion (drives.js), so that the page is seen converting.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, readFile, rm, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { expectAccessible } from '../lib/axe.js';
import { fakeSettings, journeyWithFolders, screenshot, writeFileIn } from '../lib/harness.js';
import { radarrMovie, writeFakeLibrary } from '../lib/library.js';
import { button, entry, exists, expectSummary, queuePanel, select, startButton } from '../lib/queue-parts.js';

const run = promisify(execFile);
const REMOTE = '/volume1/Media/Movies';
// The README's pictures, beside the demo journey's.
const DOCS = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../docs/screenshots');

const hasFfmpeg = await run('sh', ['-c', 'command -v ffmpeg && command -v ffprobe']).then(
  () => true,
  () => false,
);

// Four seconds of test picture and tone: `video` the encoder's arguments for it.
async function makeClip(file, size, video) {
  await run('ffmpeg', [
    ...['-hide_banner', '-loglevel', 'error', '-y'],
    ...['-f', 'lavfi', '-i', `testsrc2=size=${size}:rate=24`],
    ...['-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=48000'],
    ...['-t', '4', '-pix_fmt', 'yuv420p', ...video, '-c:a', 'aac'],
    file,
  ]);
  return file;
}

// The streams and overall bitrate ffprobe reads in `file`.
async function probe(file) {
  const { stdout } = await run('ffprobe', [
    ...['-v', 'error', '-of', 'json'],
    ...['-show_entries', 'format=bit_rate,format_name:stream=codec_type,codec_name,height'],
    file,
  ]);
  return JSON.parse(stdout);
}

const clips = hasFfmpeg ? await mkdtemp(path.join(tmpdir(), 'wayfold-clips-')) : null;
after(() => clips && rm(clips, { recursive: true, force: true }));

// Near 12 Mbps at 720p: far over the 480p rung, so it is converted.
const large =
  clips &&
  (await makeClip(path.join(clips, 'large.mkv'), '1280x720', [
    '-c:v',
    'libx264',
    '-preset',
    'ultrafast',
    '-crf',
    '10',
  ]));
// About 0.3 Mbps at 240 lines, H.264 and AAC: at or under the rung, so it is kept.
const small =
  clips &&
  (await makeClip(path.join(clips, 'small.mp4'), '320x240', [
    '-c:v',
    'libx264',
    '-preset',
    'ultrafast',
    '-b:v',
    '150k',
  ]));

const movie = async (id, title, year, clip) =>
  radarrMovie({
    id,
    title,
    year,
    size: (await stat(clip)).size,
    path: `${REMOTE}/${title} (${year})/${title}${path.extname(clip)}`,
  });
const BARAKA = clips && (await movie(1, 'Baraka', 1992, large));
const SAMSARA = clips && (await movie(2, 'Samsara', 2011, small));

const library = clips && (await writeFakeLibrary({ movies: [BARAKA, SAMSARA] }));
after(() => library && rm(library, { recursive: true, force: true }));

// The sources on a FAT32 drive, the movies folder on a tmpfs drive.
async function convertFolders({ drives }) {
  const root = await mkdtemp(path.join(tmpdir(), 'wayfold-convert-'));
  const drive = await drives.fat('source');
  const movies = await drives.tmpfs('movies', '64m');
  const tv = path.join(root, 'tv');
  await mkdir(tv);
  const seen = drives.seen.bind(drives);
  const inFolder = (folder, m) => seen(path.join(folder, path.relative(REMOTE, m.movieFile.path)));
  const dirs = {
    root,
    drive,
    seen,
    movies,
    sourceOf: (m) => inFolder(drive.dir, m),
    // Where the copy of `m` lands, named with `extension` when it was converted.
    destOf: (m, extension = path.extname(m.movieFile.path)) => {
      const file = inFolder(movies, m);
      return file.slice(0, -path.extname(file).length) + extension;
    },
    settings: (servers) =>
      fakeSettings(servers, {
        movies_path: movies,
        tv_path: tv,
        radarr_remote_prefix: REMOTE,
        radarr_local_prefix: drive.dir,
      }),
  };
  await writeFileIn(dirs.sourceOf(BARAKA), await readFile(large));
  await writeFileIn(dirs.sourceOf(SAMSARA), await readFile(small));
  await drive.remount();
  return dirs;
}

const quality = (page) => queuePanel(page).getByRole('combobox', { name: 'Quality' });

journeyWithFolders(
  'a batch at "480p · 1.5 Mbps" converts the 720p clip to an MP4 of 480 lines and copies the small one as it is',
  async ({ page, dirs }) => {
    // The first clip is what the journey says it is: above the rung's bitrate.
    const source = await probe(dirs.sourceOf(BARAKA));
    assert.ok(Number(source.format.bit_rate) > 4e6, `the clip's bitrate: ${source.format.bit_rate}`);

    await select(page, 'Baraka', 'Samsara');
    assert.equal(await quality(page).inputValue(), 'original');
    await quality(page).selectOption({ label: '480p · 1.5 Mbps' });
    await entry(page, 'Baraka')
      .getByText(/^→ 480p · about \d+(\.\d)? [kM]B \(from 5\.\d MB\)$/)
      .waitFor();
    await entry(page, 'Samsara').getByText('kept as it is', { exact: true }).waitFor();
    await mkdir(DOCS, { recursive: true });
    await queuePanel(page).screenshot({ path: path.join(DOCS, 'queue-convert.png') });
    await expectAccessible(page, 'a queue converted on the way');

    // Slowed, so that the conversion is seen under way; then at full speed to its end.
    dirs.drive.slow();
    try {
      await startButton(page).click();
      await entry(page, 'Baraka')
        .getByText(/^Converting \d+ % · \d+\.\d× · (\d+[hms] ?)+ left$/)
        .waitFor({ timeout: 20_000 });
      await screenshot(page, 'queue-converting');
    } finally {
      dirs.drive.resume();
    }
    await expectSummary(page, ['2 copied · 0 skipped · 0 failed', 'All copies are on the drive']);

    // The converted copy: the source's name as an MP4, H.264 at 480 lines, one AAC track.
    const converted = dirs.destOf(BARAKA, '.mp4');
    assert.ok(!(await exists(dirs.destOf(BARAKA))), 'no copy under the source name');
    const facts = await probe(converted);
    assert.match(facts.format.format_name, /mp4/);
    const video = facts.streams.filter(({ codec_type }) => codec_type === 'video');
    const audio = facts.streams.filter(({ codec_type }) => codec_type === 'audio');
    assert.deepEqual(
      video.map(({ codec_name, height }) => [codec_name, height]),
      [['h264', 480]],
    );
    assert.deepEqual(
      audio.map(({ codec_name }) => codec_name),
      ['aac'],
    );
    // The kept one, byte for byte under its own name.
    assert.ok((await readFile(dirs.destOf(SAMSARA))).equals(await readFile(small)));

    // The history tells which item was converted, and to what.
    await button(page, 'History').click();
    const past = queuePanel(page).getByRole('list', { name: 'Past batches' }).getByRole('listitem').first();
    await past.getByRole('button').click();
    const items = queuePanel(page).getByRole('list', { name: 'Items' });
    await items.getByText(/^Copied · .* · → 480p$/).waitFor();
    assert.equal(await items.getByText(/→/).count(), 1);
  },
  {
    data: library,
    drives: true,
    setUp: convertFolders,
    skip: hasFfmpeg ? undefined : 'no ffmpeg and ffprobe on the PATH',
  },
);
