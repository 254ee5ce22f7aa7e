// The movie journey: the catalogue with Plex's watched marks, filters, the queue with on-disk
// marks, and copy batches against real files in temporary folders.
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { mkdir, mkdtemp, readFile, rm, stat, statfs, truncate, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after } from 'node:test';

import { fakeSettings, journeyWithFolders, screenshot, writeFileIn } from '../lib/harness.js';
import { expectAccessible } from '../lib/axe.js';
import { radarrMovie, writeFakeLibrary } from '../lib/library.js';
import { pastAbortGrace, pressStop, startHeld } from '../lib/stopping.js';

const REMOTE = '/volume1/Media/Movies';
const MiB = 1024 * 1024;

const movie = (id, title, year, genres, tags, size, extra = {}) =>
  radarrMovie({ id, title, year, genres, tags, size, path: `${REMOTE}/${title} (${year})/${title}.mkv`, ...extra });

const HEAT = movie(1, 'Heat', 1995, ['Crime', 'Drama'], [1], 3 * MiB + 17);
const POSTER =
  'data:image/svg+xml,' +
  encodeURIComponent(
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 2 3"><rect width="2" height="3" fill="#a33"/></svg>',
  );
const AKIRA = movie(2, 'Akira', 1988, ['Animation', 'Science Fiction'], [1, 42], 2 * MiB + 5, {
  quality: 'WEBDL-1080p',
  poster: POSTER,
});
const KNIGHT = movie(3, 'The Dark Knight', 2008, ['Action', 'Crime'], [], 4 * MiB + 3);
// A poster that cannot be loaded: nothing listens on that loopback port.
const MOON = movie(4, 'Moon', 2009, ['Science Fiction', 'Drama'], [], 1 * MiB + 1, {
  poster: 'http://127.0.0.1:9/moon.jpg',
});
const AMELIE = movie(5, 'Amélie', 2001, ['Comedy', 'Romance'], [], 5 * MiB + 9, { quality: '' });
const MOVIES = [HEAT, AKIRA, KNIGHT, MOON, AMELIE];
const TAGS = [
  { id: 1, label: 'anime' },
  { id: 42, label: 'hevc' },
];

const library = await writeFakeLibrary({ movies: MOVIES, tags: TAGS, watchedTmdbIds: [MOON.tmdbId, AMELIE.tmdbId] });
after(() => rm(library, { recursive: true, force: true }));

// Source and destination folders of one journey; sources lie where the Radarr prefix maps to. With
// `drives`, the sources are on a FAT32 drive that can be paused under a copy (`dirs.drive`), and
// `sourceOf` is where this process reaches them.
async function folders(drives) {
  const root = await mkdtemp(path.join(tmpdir(), 'wayfold-movies-'));
  const drive = drives ? await drives.fat('source') : null;
  const source = drive ? drive.dir : path.join(root, 'source');
  const dest = path.join(root, 'dest');
  if (!drive) await mkdir(source);
  await mkdir(dest);
  const reached = drive ? drives.seen(source) : source;
  return {
    root,
    dest,
    drive,
    sourceOf: (m) => path.join(reached, path.relative(REMOTE, m.movieFile.path)),
    destOf: (m) => path.join(dest, path.relative(REMOTE, m.movieFile.path)),
    settings: (servers) =>
      fakeSettings(servers, { movies_path: dest, radarr_remote_prefix: REMOTE, radarr_local_prefix: source }),
  };
}

const writeSource = (dirs, m) => writeFileIn(dirs.sourceOf(m), randomBytes(m.movieFile.size));

// A journey with the catalogue above; `prepare(dirs)` runs before the page opens. `held`: the
// sources are on a drive that can be paused (see `folders`).
function movieJourney(name, run, prepare = async () => {}, { held = false } = {}) {
  journeyWithFolders(name, run, {
    data: library,
    drives: held,
    setUp: async ({ drives }) => {
      const dirs = await folders(drives);
      await prepare(dirs);
      await dirs.drive?.remount();
      return dirs;
    },
  });
}

const grid = (page) => page.getByRole('region', { name: 'Movie grid' });
// A card's name starts with its title, then tells year, size and state.
const card = (page, title) => grid(page).getByRole('button', { name: new RegExp(`^${title}, `) });
const counter = (page) => page.getByRole('region', { name: '🎬 Movies' }).getByRole('status');
// The search applies in a render of its own after the keystrokes: the counter is read once it has.
const expectCounter = (page, text) =>
  counter(page)
    .and(page.getByText(text, { exact: true }))
    .waitFor();
const queuePanel = (page) => page.getByRole('region', { name: '📋 Download Queue' });
const entry = (page, title) => queuePanel(page).getByRole('listitem', { name: title, exact: true });
const startButton = (page) => queuePanel(page).getByRole('button', { name: '⬇ Start Download' });
const abortButton = (page) => queuePanel(page).getByRole('button', { name: '✕ Abort' });

const gridTitles = (page) =>
  grid(page)
    .getByRole('button')
    .evaluateAll((cards) => cards.map((element) => element.getAttribute('aria-label').split(', ')[0]));

async function expectTitles(page, titles) {
  await page
    .waitForFunction(
      (expected) =>
        JSON.stringify(
          [...document.querySelectorAll('[aria-label="Movie grid"] button')].map(
            (b) => b.getAttribute('aria-label').split(', ')[0],
          ),
        ) === expected,
      JSON.stringify(titles),
      { timeout: 5000 },
    )
    .catch(async () => assert.deepEqual(await gridTitles(page), titles));
}

async function select(page, ...titles) {
  for (const title of titles) await card(page, title).click();
}

movieJourney('the catalogue shows watched marks, filters, sorts and selects', async ({ page, requests }) => {
  // Watched movies are hidden at first.
  await expectTitles(page, ['Akira', 'Heat', 'The Dark Knight']);
  assert.equal(await counter(page).textContent(), '3 movies · 2 watched hidden · 0 selected');

  await page.getByRole('button', { name: 'Watched hidden' }).click();
  await expectTitles(page, ['Akira', 'Amélie', 'Heat', 'Moon', 'The Dark Knight']);
  await page.getByRole('button', { name: 'Watched shown' }).waitFor();
  assert.match(await card(page, 'Moon').textContent(), /✓ Watched/);
  // No badge on an unwatched card: with watched films hidden, it would be on every card.
  assert.match(await card(page, 'Heat').textContent(), /Heat 1995 · Bluray-1080p 3\.1 MB\s*$/);
  assert.equal(await card(page, 'Heat').getAttribute('aria-label'), 'Heat, 1995, Bluray-1080p, 3.1 MB');
  assert.equal(await card(page, 'Moon').getAttribute('aria-label'), 'Moon, 2009, Bluray-1080p, 1.0 MB, Watched');
  assert.match(await card(page, 'Amélie').textContent(), /Amélie 2001 \d\.\d MB/);
  // The card's name says what the poster shows: its alternative text is empty.
  const poster = card(page, 'Akira').locator('img[alt=""]');
  assert.deepEqual(await poster.evaluate((img) => [img.getAttribute('src'), img.loading, img.decoding]), [
    POSTER,
    'lazy',
    'async',
  ]);
  assert.equal(await card(page, 'Heat').locator('img').count(), 0);
  assert.match(await card(page, 'Heat').textContent(), /🎬/);
  // A poster that fails leaves the placeholder alone: the card's text stays within its name.
  await card(page, 'Moon').getByText('🎬').waitFor();
  assert.match(await card(page, 'Moon').textContent(), /^🎬Moon 2009 · Bluray-1080p 1\.0 MB ✓ Watched\s*$/);
  // A watched card is dimmed by colour: its text keeps its contrast.
  await page.waitForFunction(
    (element) => getComputedStyle(element).color === 'rgb(148, 163, 184)',
    await card(page, 'Moon').getByText('Moon', { exact: true }).elementHandle(),
    { timeout: 2000 },
  );
  assert.equal(await card(page, 'Moon').evaluate((element) => getComputedStyle(element).opacity), '1');
  await screenshot(page, 'movies-catalogue');
  await expectAccessible(page, 'the movies tab');

  const sort = page.getByLabel('Sort');
  await sort.selectOption({ label: 'Newest first' });
  await expectTitles(page, ['Moon', 'The Dark Knight', 'Amélie', 'Heat', 'Akira']);
  await sort.selectOption({ label: 'Largest first' });
  await expectTitles(page, ['Amélie', 'The Dark Knight', 'Heat', 'Akira', 'Moon']);
  await sort.selectOption({ label: 'A–Z' });

  const search = page.getByPlaceholder('Search movies…');
  await search.fill('dark');
  await expectTitles(page, ['The Dark Knight']);
  await search.fill('zzz');
  await grid(page).getByText('No movies match your filters').waitFor();
  assert.equal(await counter(page).textContent(), '0 movies · 0 selected');
  await search.fill('');

  assert.deepEqual(await page.getByLabel('Genre').locator('option').allTextContents(), [
    'All genres',
    'Action',
    'Animation',
    'Comedy',
    'Crime',
    'Drama',
    'Romance',
    'Science Fiction',
  ]);
  await page.getByLabel('Genre').selectOption('Crime');
  await expectTitles(page, ['Heat', 'The Dark Knight']);
  await page.getByLabel('Genre').selectOption('');
  await page.getByLabel('Tag').selectOption({ label: 'anime' });
  await expectTitles(page, ['Akira', 'Heat']);

  // Selecting: the badge, the counter and the queue; a watched movie that is selected is opaque.
  await select(page, 'Heat', 'Akira');
  await page.getByLabel('Tag').selectOption('');
  await select(page, 'Moon');
  assert.equal(await card(page, 'Moon').getAttribute('aria-pressed'), 'true');
  // Colours ease over 150 ms.
  await page.waitForFunction(
    (element) => getComputedStyle(element).color === 'rgb(226, 232, 240)',
    await card(page, 'Moon').getByText('Moon', { exact: true }).elementHandle(),
    { timeout: 2000 },
  );
  assert.equal(await counter(page).textContent(), '5 movies · 3 selected');
  assert.deepEqual(
    await queuePanel(page)
      .getByRole('listitem')
      .evaluateAll((items) => items.map((i) => i.ariaLabel)),
    ['Heat', 'Akira', 'Moon'],
  );

  // Unselecting removes; selecting again appends at the end. A hidden selection still counts.
  await select(page, 'Heat', 'Heat');
  assert.deepEqual(
    await queuePanel(page)
      .getByRole('listitem')
      .evaluateAll((items) => items.map((i) => i.ariaLabel)),
    ['Akira', 'Moon', 'Heat'],
  );
  await search.fill('akira');
  await expectCounter(page, '1 movie · 3 selected');
  await select(page, 'Akira');
  assert.equal(await counter(page).textContent(), '1 movie · 2 selected');
  await screenshot(page, 'movies-selected');

  // A refresh replaces the catalogue and keeps the search and the queue.
  const asked = (target) => requests.filter((request) => request === target).length;
  await page.getByRole('button', { name: 'Refresh from Radarr' }).click();
  await expectTitles(page, ['Akira']);
  assert.equal(await search.inputValue(), 'akira');
  assert.equal(await counter(page).textContent(), '1 movie · 2 selected');
  assert.deepEqual([asked('GET /api/movies'), asked('GET /api/plex/watched')], [2, 2]);

  // Back on the tab, the catalogue comes from the store; only the tags are asked for again. The
  // filters start over, but not the watched pill, which the store holds.
  await page.getByRole('tab', { name: '📺 TV Shows' }).click();
  await page.getByRole('tab', { name: '🎬 Movies' }).click();
  await expectTitles(page, ['Akira', 'Amélie', 'Heat', 'Moon', 'The Dark Knight']);
  await page.getByRole('button', { name: 'Watched shown' }).waitFor();
  assert.equal(await search.inputValue(), '');
  assert.deepEqual([asked('GET /api/movies'), asked('GET /api/movies/tags')], [2, 2]);
});

movieJourney(
  'a batch copies two movies byte for byte and skips the one already on disk',
  async ({ page, dirs }) => {
    await select(page, 'Heat', 'Akira', 'The Dark Knight');
    await entry(page, 'Akira').getByText('✓ on disk').waitFor();
    assert.equal(await entry(page, 'Heat').getByText('✓ on disk').count(), 0);
    assert.equal(await queuePanel(page).getByText('dest', { exact: true }).count(), 1);
    await queuePanel(page)
      .getByText(/ free( · .+ after the copy)?$/)
      .waitFor();

    await startButton(page).click();
    await entry(page, 'Heat').getByText('Done', { exact: true }).waitFor();
    await entry(page, 'The Dark Knight').getByText('Done', { exact: true }).waitFor();
    await entry(page, 'Akira').getByText('Skipped', { exact: true }).waitFor();
    await startButton(page).waitFor();
    const overview = queuePanel(page).getByRole('region', { name: 'Batch progress' });
    assert.match(await overview.textContent(), /^2 of 3 files · 1 skipped7\.3 MB of 7\.3 MB/);
    await screenshot(page, 'movies-batch-done');
    await expectAccessible(page, 'the queue after a batch');

    for (const m of [HEAT, KNIGHT]) {
      assert.ok((await readFile(dirs.destOf(m))).equals(await readFile(dirs.sourceOf(m))), m.title);
    }
  },
  async (dirs) => {
    for (const m of [HEAT, KNIGHT]) await writeSource(dirs, m);
    const akira = await writeSource(dirs, AKIRA);
    await writeFileIn(dirs.destOf(AKIRA), akira);
  },
);

movieJourney(
  'the cards say which movies are on the drive, the filter leaves them out, and a batch adds its own',
  async ({ page, requests }) => {
    const onDrive = (title) => card(page, title).getByText('On the drive', { exact: true });
    await onDrive('Akira').waitFor();
    assert.equal(
      await card(page, 'Akira').getAttribute('aria-label'),
      'Akira, 1988, WEBDL-1080p, 2.1 MB, On the drive',
    );
    // A shorter copy is an unfinished one, and a movie not copied has no mark.
    assert.deepEqual([await onDrive('The Dark Knight').count(), await onDrive('Heat').count()], [0, 0]);
    await expectAccessible(page, 'the movies tab with a card on the drive');

    await page.getByRole('button', { name: 'Not on the drive' }).click();
    await expectTitles(page, ['Heat', 'The Dark Knight']);
    assert.equal(await counter(page).textContent(), '2 movies · 2 watched hidden · 1 on the drive hidden · 0 selected');
    assert.equal(await page.getByRole('button', { name: 'Not on the drive' }).getAttribute('aria-pressed'), 'true');

    // The batch's end refreshes the marks: Heat is on the drive now, and the filter takes it out.
    await select(page, 'Heat');
    await startButton(page).click();
    await entry(page, 'Heat').getByText('Done', { exact: true }).waitFor();
    await expectTitles(page, ['The Dark Knight']);
    await page.getByRole('button', { name: 'Not on the drive' }).click();
    await onDrive('Heat').waitFor();
    // The page asks for the whole catalogue at once, never per movie.
    const asked = requests.filter((request) => request.includes('on-drive'));
    assert.ok(asked.length > 0 && asked.every((request) => request === 'GET /api/movies/on-drive'), asked.join());
  },
  async (dirs) => {
    for (const m of [HEAT, KNIGHT]) await writeSource(dirs, m);
    const akira = await writeSource(dirs, AKIRA);
    await writeFileIn(dirs.destOf(AKIRA), akira);
    await writeFileIn(dirs.destOf(KNIGHT), randomBytes(1000));
  },
);

movieJourney(
  'a missing source shows "Error" and its message while the next movie is still copied',
  async ({ page, dirs }) => {
    await select(page, 'Heat', 'The Dark Knight');
    await startButton(page).click();
    await entry(page, 'The Dark Knight').getByText('Done', { exact: true }).waitFor();
    await entry(page, 'Heat').getByText('Error', { exact: true }).waitFor();
    await entry(page, 'Heat')
      .getByText(`Source file not found: ${dirs.sourceOf(HEAT)}`)
      .waitFor();
    const bar = entry(page, 'Heat').getByRole('progressbar');
    assert.equal(await bar.getAttribute('aria-valuenow'), '0');
    assert.match(
      await queuePanel(page).getByRole('region', { name: 'Batch progress' }).textContent(),
      /^1 of 2 files · 1 failed/,
    );
    assert.ok((await readFile(dirs.destOf(KNIGHT))).equals(await readFile(dirs.sourceOf(KNIGHT))));
    await screenshot(page, 'movies-batch-error');
  },
  (dirs) => writeSource(dirs, KNIGHT),
);

// The sources lie on a drive paused under the first copy, so that the stop comes mid-file.
const heldBatch = async (dirs) => {
  await writeSource(dirs, KNIGHT);
  await writeSource(dirs, HEAT);
};

movieJourney(
  'abort mid-batch stops the file under way, removes it and starts no further movie',
  async ({ page, dirs, backend }) => {
    await select(page, 'The Dark Knight', 'Heat');
    const shownAt = await startHeld(page, startButton(page), backend, dirs.drive);
    await entry(page, 'The Dark Knight').getByText('Copying', { exact: true }).waitFor();
    await expectAccessible(page, 'the queue during a batch');

    await queuePanel(page).getByRole('button', { name: 'Stop after this file' }).waitFor();
    await pastAbortGrace(shownAt);
    await pressStop(page, abortButton(page));
    await queuePanel(page).getByText('Stopping…').waitFor();
    // A second press while it stops asks nothing more.
    assert.equal(await abortButton(page).getAttribute('aria-disabled'), 'true');
    dirs.drive.resume();

    await startButton(page).waitFor();
    const knight = entry(page, 'The Dark Knight');
    await knight.getByText('Stopped', { exact: true }).waitFor();
    await knight.getByText('Stopped: the unfinished copy was removed').waitFor();
    assert.equal(await queuePanel(page).getByText('Copying', { exact: true }).count(), 0);
    assert.equal(await entry(page, 'Heat').getByRole('progressbar').count(), 0);
    await queuePanel(page).getByText('Stopped on request', { exact: true }).waitFor();
    for (const file of [dirs.destOf(KNIGHT), `${dirs.destOf(KNIGHT)}.wayfold-part`, dirs.destOf(HEAT)])
      await assert.rejects(stat(file), file);
    await screenshot(page, 'movies-batch-aborted');
  },
  heldBatch,
  { held: true },
);

movieJourney(
  'a batch survives a tab switch: the other tab shows its progress and aborts it',
  async ({ page, dirs, backend }) => {
    await select(page, 'The Dark Knight', 'Heat');
    const shownAt = await startHeld(page, startButton(page), backend, dirs.drive);
    await entry(page, 'The Dark Knight').getByText('Copying', { exact: true }).waitFor();

    await page.getByRole('tab', { name: '📺 TV Shows' }).click();
    await entry(page, 'The Dark Knight').getByText('Copying', { exact: true }).waitFor();
    assert.equal(await startButton(page).count(), 0, 'no second batch while one runs');
    await page.getByRole('tab', { name: '🎬 Movies' }).click();
    await page.getByRole('tab', { name: '📺 TV Shows' }).click();
    // The panel of this tab shows its own stop controls; their first moments count from the
    // batch's start, not from the panel's.
    await queuePanel(page).getByRole('button', { name: 'Stop after this file' }).waitFor();
    await pastAbortGrace(shownAt);
    await pressStop(page, abortButton(page));
    dirs.drive.resume();
    await startButton(page).waitFor();
    await entry(page, 'The Dark Knight').getByText('Stopped', { exact: true }).waitFor();

    await page.getByRole('tab', { name: '🎬 Movies' }).click();
    await entry(page, 'The Dark Knight').getByText('Stopped', { exact: true }).waitFor();
    await startButton(page).waitFor();
    await screenshot(page, 'movies-batch-after-tab-switch');
  },
  heldBatch,
  { held: true },
);

// The destination's volume has less room than a sparse source claims; the source is swapped for
// a small real file before "Download anyway", so that the batch then copies little.
const volumeFree = async (folder) => {
  const { bavail, bsize } = await statfs(folder);
  return bavail * bsize;
};

movieJourney(
  'a batch larger than the drive raises "Not enough space"; Cancel and Download anyway',
  async ({ page, dirs }) => {
    await select(page, 'Heat', 'Akira');
    await entry(page, 'Akira').getByText('✓ on disk').waitFor();
    await startButton(page).click();
    const warning = queuePanel(page).getByRole('alertdialog', { name: 'Not enough space' });
    await warning.waitFor();
    assert.match(
      await warning.textContent(),
      new RegExp(
        `^Not enough spaceMovies drive: ${dirs.dest}\\d+(\\.\\d)? (GB|TB) needed but only \\d+(\\.\\d)? (GB|TB) usable\\.` +
          '1 file will be skipped \\(already on disk\\)\\.',
      ),
    );
    await screenshot(page, 'movies-space-warning');
    await expectAccessible(page, 'the space warning');
    // Modal: the focus is inside, Escape cancels and the focus goes back to the start button.
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Cancel');
    await page.keyboard.press('Escape');
    await warning.waitFor({ state: 'detached' });
    // The focus goes back a task after the dialog has left the page.
    await page.waitForFunction(() => document.activeElement.textContent === '⬇ Start Download');
    await startButton(page).click();
    await warning.getByRole('button', { name: 'Cancel' }).click();
    await warning.waitFor({ state: 'detached' });
    assert.equal(await entry(page, 'Heat').getByRole('progressbar').count(), 0);

    await startButton(page).click();
    await warning.waitFor();
    const small = randomBytes(MiB);
    await rm(dirs.sourceOf(HEAT));
    await writeFileIn(dirs.sourceOf(HEAT), small);
    await warning.getByRole('button', { name: 'Download anyway' }).click();
    await entry(page, 'Heat').getByText('Done', { exact: true }).waitFor();
    await entry(page, 'Akira').getByText('Skipped', { exact: true }).waitFor();
    assert.ok((await readFile(dirs.destOf(HEAT))).equals(small));
  },
  async (dirs) => {
    await mkdir(path.dirname(dirs.sourceOf(HEAT)), { recursive: true });
    await writeFile(dirs.sourceOf(HEAT), '');
    await truncate(dirs.sourceOf(HEAT), (await volumeFree(dirs.dest)) + 10e9);
    const akira = await writeSource(dirs, AKIRA);
    await writeFileIn(dirs.destOf(AKIRA), akira);
  },
);
