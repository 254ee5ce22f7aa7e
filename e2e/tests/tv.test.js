// The TV journey: series cards from the fake Sonarr, seasons into the queue with Plex's watched
// state, copies into show/season folders, and the on-disk panel's tree of real files.
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { readFile, readdir, rm } from 'node:fs/promises';
import path from 'node:path';
import { after } from 'node:test';

import { episodeFolders, journeyWithFolders, screenshot, writeFileIn } from '../lib/harness.js';
import { expectAccessible } from '../lib/axe.js';
import { copyNews, press, tabTo } from '../lib/keyboard.js';
import { sonarrEpisode, sonarrSeries, writeFakeLibrary } from '../lib/library.js';

const REMOTE = '/volume2/TV';
const KiB = 1024;

// [season, episode count]; each episode file is a few KiB of its own bytes.
function seriesWithEpisodes({ id, title, seasons, runtime = 50, ...extra }) {
  const episodes = [];
  for (const [seasonNumber, count] of seasons)
    for (let episodeNumber = 1; episodeNumber <= count; episodeNumber++) {
      const code = `S${String(seasonNumber).padStart(2, '0')}E${String(episodeNumber).padStart(2, '0')}`;
      episodes.push(
        sonarrEpisode({
          id: id * 1000 + seasonNumber * 100 + episodeNumber,
          seriesId: id,
          seasonNumber,
          episodeNumber,
          title: `${title} episode ${episodeNumber}`,
          runtime,
          path: `${REMOTE}/${title}/Season ${seasonNumber}/${title} - ${code}.mkv`,
          size: 3 * KiB + episodeNumber,
        }),
      );
    }
  const bytes = (n) => episodes.filter((e) => e.seasonNumber === n).reduce((sum, e) => sum + e.episodeFile.size, 0);
  const series = sonarrSeries({
    id,
    title,
    runtime,
    seasons: seasons.map(([n, count]) => [n, count, bytes(n)]),
    ...extra,
  });
  return { series, episodes };
}

const DARK = seriesWithEpisodes({
  id: 1,
  title: 'Dark',
  year: 2017,
  network: 'Netflix',
  seasons: [
    [1, 4],
    [2, 2],
  ],
});
const ANDOR = seriesWithEpisodes({
  id: 2,
  title: 'Andor',
  year: 2022,
  runtime: 45,
  tags: [3],
  seasons: [
    [1, 1],
    [2, 1],
    [10, 1],
  ],
});
const WIRE = seriesWithEpisodes({ id: 3, title: 'The Wire', year: 2002, network: 'HBO', seasons: [[1, 2]] });
const ALL = [DARK, ANDOR, WIRE];
const episodesOf = (show, season) => show.episodes.filter((e) => e.seasonNumber === season);

const library = await writeFakeLibrary({
  series: ALL.map(({ series }) => series),
  episodes: Object.fromEntries(ALL.map(({ series, episodes }) => [series.id, episodes])),
  // Dark S01E01 and S01E03 are watched.
  watchedEpisodes: [
    [DARK.series.tvdbId, 1, 1],
    [DARK.series.tvdbId, 1, 3],
  ],
  showTags: [{ id: 3, label: 'star wars' }],
});
after(() => rm(library, { recursive: true, force: true }));

// Sources lie where the Sonarr prefix maps to; `prepare(dirs)` runs before the page opens.
function tvJourney(name, run, { prepare, tvPath = true, storage = {} } = {}) {
  journeyWithFolders(name, run, {
    data: library,
    setUp: episodeFolders({
      remote: REMOTE,
      episodes: ALL.flatMap(({ episodes }) => episodes),
      content: (e) => randomBytes(e.episodeFile.size),
      storage: tvPath ? storage : { ...storage, tv_path: '' },
      prepare,
    }),
  });
}

const openTv = async (page) => {
  // The movies tab, shown first, loads Plex's watched state for both tabs.
  await page
    .getByRole('button', { name: 'Watched shown' })
    .or(page.getByRole('button', { name: 'Watched hidden' }))
    .waitFor();
  await page.getByRole('tab', { name: '📺 TV Shows' }).click();
};
const showList = (page) => page.getByRole('region', { name: 'Show list' });
const card = (page, title) => showList(page).getByRole('article', { name: title, exact: true });
const cardHeader = (page, title) => card(page, title).getByRole('button').first();
const season = (page, title, n) => card(page, title).getByRole('group', { name: `Season ${n}`, exact: true });
const counter = (page) => page.getByRole('region', { name: '📺 TV Shows' }).getByRole('status');
const queuePanel = (page) => page.getByRole('region', { name: '📋 Download Queue' });
const onDisk = (page) => page.getByRole('region', { name: '📺 On Disk' });
const startButton = (page) => queuePanel(page).getByRole('button', { name: '⬇ Start Download' });

const cardTitles = (page) =>
  page
    .waitForFunction(() => true)
    .then(() =>
      showList(page)
        .getByRole('article')
        .evaluateAll((cards) => cards.map((element) => element.getAttribute('aria-label'))),
    );

async function expectCards(page, titles) {
  await page
    .waitForFunction(
      (expected) =>
        JSON.stringify(
          [...document.querySelectorAll('[aria-label="Show list"] article')].map((a) => a.getAttribute('aria-label')),
        ) === expected,
      JSON.stringify(titles),
      { timeout: 5000 },
    )
    .catch(async () => assert.deepEqual(await cardTitles(page), titles));
}

async function listing(page) {
  return onDisk(page)
    .getByRole('listitem')
    .evaluateAll((items) => items.map((item) => item.textContent));
}

tvJourney(
  'an unwatched-only season copies just its unwatched episodes into show and season folders',
  async ({ page, requests, dirs }) => {
    await openTv(page);
    await expectCards(page, ['Andor', 'Dark', 'The Wire']);
    assert.equal(await counter(page).textContent(), '3 shows · 0 seasons selected');
    await expectAccessible(page, 'the TV tab');

    // Expanding loads the episodes once; collapsing and expanding again asks nothing more.
    const episodeRequests = () => requests.filter((r) => r === 'GET /api/shows/1/episodes').length;
    await cardHeader(page, 'Dark').click();
    await season(page, 'Dark', 1).waitFor();
    await page.waitForFunction(() => document.body.textContent.includes('Netflix · 2017 · 2 seasons · 5h total'));
    await cardHeader(page, 'Dark').click();
    await cardHeader(page, 'Dark').click();
    await season(page, 'Dark', 2).getByText('On the drive', { exact: true }).waitFor();
    assert.equal(episodeRequests(), 1);
    await expectAccessible(page, 'a show expanded');

    // Season 2 lies on the drive already: the season says so, and the card how much of the show.
    await cardHeader(page, 'Dark').getByText('2 of 6 on the drive', { exact: true }).waitFor();
    assert.equal(
      await season(page, 'Dark', 1)
        .getByText(/on the drive/i)
        .count(),
      0,
    );
    // The whole catalogue asked about in one request, never one per show or episode.
    assert.deepEqual(
      requests.filter((r) => r.includes('on-drive') || r === 'POST /api/queue/check'),
      ['GET /api/shows/on-drive'],
    );
    // What "unwatched only" takes is what the row says it holds.
    assert.match(await season(page, 'Dark', 1).getByRole('button').first().textContent(), /2 of 4 unwatched · /);

    // "Unwatched only" is on until pressed: off, then on again.
    const unwatched = season(page, 'Dark', 1).getByRole('switch', { name: 'Unwatched only, Season 1' });
    assert.equal(await unwatched.getAttribute('aria-checked'), 'true');
    await unwatched.click();
    assert.equal(await unwatched.getAttribute('aria-checked'), 'false');
    // The switch never selects the season.
    assert.equal(await counter(page).textContent(), '3 shows · 0 seasons selected');
    await unwatched.click();
    assert.equal(await unwatched.getAttribute('aria-checked'), 'true');

    await season(page, 'Dark', 1).getByRole('button', { name: 'Season 1' }).click();
    await counter(page).getByText('3 shows · 1 season selected').waitFor();
    assert.match(await season(page, 'Dark', 1).textContent(), /2 of 4 episodes to copy2 watched/);
    assert.deepEqual(await season(page, 'Dark', 1).getByRole('listitem').allTextContents(), [
      'E02Dark episode 250m',
      'E04Dark episode 450m',
    ]);
    assert.match(await cardHeader(page, 'Dark').textContent(), /S01/);
    const entry = queuePanel(page).getByRole('listitem', { name: 'Dark season 1' });
    assert.match(await entry.textContent(), /Season 1 · unwatched only/);
    await screenshot(page, 'tv-season-selected');

    await startButton(page).click();
    await queuePanel(page)
      .getByRole('region', { name: 'Last batch' })
      .getByText('All copies are on the drive', { exact: true })
      .waitFor();

    // Exactly the unwatched episodes, byte for byte, in show/season folders.
    const [e1, e2, e3, e4] = episodesOf(DARK, 1);
    assert.deepEqual((await readdir(path.join(dirs.dest, 'Dark/Season 1'))).sort(), [
      path.basename(e2.episodeFile.path),
      path.basename(e4.episodeFile.path),
    ]);
    for (const e of [e2, e4]) assert.ok((await readFile(dirs.destOf(e))).equals(await readFile(dirs.sourceOf(e))));
    assert.ok(e1 && e3);

    // The batch's end marks the copied episodes and scans the on-disk panel again, unasked.
    await season(page, 'Dark', 1).getByText('2 of 4 on the drive', { exact: true }).waitFor();
    await cardHeader(page, 'Dark').getByText('4 of 6 on the drive', { exact: true }).waitFor();
    await onDisk(page).getByRole('button', { name: /Dark/ }).getByText('12.3 kB').waitFor();

    // Once the queue changes, the queue panel checks again and counts what the copy put there.
    await season(page, 'Dark', 2).getByRole('button', { name: 'Season 2' }).click();
    await entry.getByText('2/4 on disk').waitFor();
    assert.equal(await counter(page).textContent(), '3 shows · 2 seasons selected');
    assert.match(await cardHeader(page, 'Dark').textContent(), /S01, S02/);

    // Shown anew, the card checks again: the copied episodes carry their marks.
    await page.getByRole('tab', { name: '🎬 Movies' }).click();
    await page.getByRole('tab', { name: '📺 TV Shows' }).click();
    await cardHeader(page, 'Dark').click();
    await season(page, 'Dark', 1).getByText('2 of 4 on the drive', { exact: true }).waitFor();
    assert.deepEqual(await season(page, 'Dark', 1).getByRole('listitem').allTextContents(), [
      'E02Dark episode 2On the drive50m',
      'E04Dark episode 4On the drive50m',
    ]);

    // The on-disk panel, scanned again, lists the copies as a tree, with the loose file by its name.
    await onDisk(page).getByRole('button', { name: '↺ Rescan' }).click();
    await onDisk(page).getByRole('button', { name: /Dark/ }).click();
    await onDisk(page).getByText('Dark - S01E04.mkv').waitFor();
    await onDisk(page).getByRole('button', { name: /Andor/ }).click();
    // Files of a season keep the scan's order, which is the file system's.
    const lines = await listing(page);
    lines.splice(5, 2, ...lines.slice(5, 7).sort());
    assert.deepEqual(lines, [
      '▾Andor10 B',
      'Season 110 B',
      'Andor - S01E02.mkv10 B',
      '▾Dark12.3 kB',
      'Season 16.2 kB',
      'Dark - S01E02.mkv3.1 kB',
      'Dark - S01E04.mkv3.1 kB',
      'Season 26.1 kB',
      'Dark - S02E01.mkv3.1 kB',
      'Dark - S02E02.mkv3.1 kB',
    ]);
    // notes.mkv fits no show but still counts.
    assert.equal(await onDisk(page).getByRole('status').textContent(), '6 files · 12.3 kB');
    await screenshot(page, 'tv-after-copy');
  },
  {
    prepare: async (dirs) => {
      for (const e of episodesOf(DARK, 2)) await writeFileIn(dirs.destOf(e), await readFile(dirs.sourceOf(e)));
      await writeFileIn(path.join(dirs.dest, 'Andor - S01E02.mkv'), Buffer.alloc(10));
      await writeFileIn(path.join(dirs.dest, 'notes.mkv'), Buffer.alloc(10));
    },
  },
);

tvJourney(
  'seasons start as the watched setting says, episodes are ticked one by one, and whole shows on the drive filter out',
  async ({ page }) => {
    await openTv(page);
    await cardHeader(page, 'The Wire').click();
    await cardHeader(page, 'The Wire').getByText('On the drive', { exact: true }).waitFor();
    await cardHeader(page, 'Dark').click();
    await cardHeader(page, 'Dark').getByText('1 of 6 on the drive', { exact: true }).waitFor();

    // "Hide watched by default" is off: every season starts with all its episodes.
    const unwatched = season(page, 'Dark', 1).getByRole('switch', { name: 'Unwatched only, Season 1' });
    assert.equal(await unwatched.getAttribute('aria-checked'), 'false');
    assert.match(await season(page, 'Dark', 1).getByRole('button').first().textContent(), /4 episodes · /);

    // Picked whole, the list marks the watched episodes and the one on the drive, in order.
    await season(page, 'Dark', 1).getByRole('button', { name: 'Season 1' }).click();
    assert.deepEqual(await season(page, 'Dark', 1).getByRole('listitem').allTextContents(), [
      'E01Dark episode 1Watched50m',
      'E02Dark episode 250m',
      'E03Dark episode 3Watched50m',
      'E04Dark episode 4On the drive50m',
    ]);
    const entry = queuePanel(page).getByRole('listitem', { name: 'Dark season 1' });
    await entry.getByText('1/4 on disk').waitFor();

    // One box ticked off by mouse, another by keyboard; the row and the queue agree.
    const box = (code) => season(page, 'Dark', 1).getByRole('checkbox', { name: new RegExp(`^${code}`) });
    await box('E01').click();
    await box('E03').focus();
    await page.keyboard.press('Space');
    assert.equal(await box('E03').isChecked(), false);
    assert.match(await season(page, 'Dark', 1).getByRole('button').first().textContent(), /2 of 4 picked · /);
    await entry.getByText('1/2 on disk').waitFor();
    await page.keyboard.press('Space');
    assert.match(await season(page, 'Dark', 1).getByRole('button').first().textContent(), /3 of 4 picked · /);
    await expectAccessible(page, 'a season with episodes ticked off');

    await page.getByRole('button', { name: 'Not on the drive' }).click();
    await expectCards(page, ['Andor', 'Dark']);
    assert.equal(await counter(page).textContent(), '2 shows · 1 on the drive hidden · 1 season selected');
  },
  {
    storage: { hide_watched_default: false },
    prepare: async (dirs) => {
      for (const e of [...WIRE.episodes, episodesOf(DARK, 1)[3]])
        await writeFileIn(dirs.destOf(e), await readFile(dirs.sourceOf(e)));
    },
  },
);

tvJourney('the toolbar filters and sorts, and the cards name their seasons', async ({ page }) => {
  await openTv(page);
  await expectCards(page, ['Andor', 'Dark', 'The Wire']);
  const sort = page.getByLabel('Sort');
  await sort.selectOption({ label: 'Newest first' });
  await expectCards(page, ['Andor', 'Dark', 'The Wire']);
  await sort.selectOption({ label: 'A–Z' });
  await page.getByLabel('Tag').selectOption({ label: 'star wars' });
  await expectCards(page, ['Andor']);
  await page.getByLabel('Tag').selectOption('');
  await page.getByPlaceholder('Search shows…').fill('WIRE');
  await expectCards(page, ['The Wire']);
  await page.getByPlaceholder('Search shows…').fill('zzz');
  await showList(page).getByText('No shows match your search').waitFor();
  assert.equal(await counter(page).textContent(), '0 shows · 0 seasons selected');
  await page.getByPlaceholder('Search shows…').fill('');
  await page.getByLabel('Minimum size').selectOption({ label: '1 GB+' });
  await showList(page).getByText('No shows match your search').waitFor();
  await page.getByLabel('Minimum size').selectOption({ label: 'Any size' });

  // No network: the year leads; before loading, the running time comes from the file counts.
  assert.match(
    await cardHeader(page, 'Andor').textContent(),
    /^📺Andor2022 · 3 seasons · 2h 15m totalNothing selected/,
  );
  await cardHeader(page, 'Andor').click();
  for (const n of [10, 1, 2])
    await season(page, 'Andor', n)
      .getByRole('button', { name: `Season ${n}` })
      .click();
  await cardHeader(page, 'Andor').getByText('S01, S02, S10').waitFor();
  assert.equal(await counter(page).textContent(), '3 shows · 3 seasons selected');
  assert.deepEqual(
    await queuePanel(page)
      .getByRole('listitem')
      .evaluateAll((items) => items.map((item) => item.getAttribute('aria-label'))),
    ['Andor season 10', 'Andor season 1', 'Andor season 2'],
  );
  await season(page, 'Andor', 2).getByRole('button', { name: 'Season 2' }).click();
  await cardHeader(page, 'Andor').getByText('S01, S10').waitFor();
});

tvJourney(
  'without a TV folder no disk check runs and no on-disk panel shows',
  async ({ page, requests }) => {
    await openTv(page);
    await cardHeader(page, 'Dark').click();
    await season(page, 'Dark', 1)
      .getByRole('listitem')
      .first()
      .waitFor({ state: 'detached' })
      .catch(() => {});
    await page.waitForFunction(() => document.body.textContent.includes('5h total'));
    await page.waitForTimeout(300);
    assert.equal(requests.filter((r) => r.includes('on-drive') || r === 'POST /api/queue/check').length, 0);
    assert.equal(
      await card(page, 'Dark')
        .getByText(/on the drive/i)
        .count(),
      0,
    );
    assert.equal(await page.getByRole('region', { name: '📺 On Disk' }).count(), 0);
  },
  { tvPath: false },
);

tvJourney('an unreachable Sonarr shows the error', async ({ page, servers }) => {
  await servers.sonarr.setFault({ path: '*', drop: true });
  await openTv(page);
  await page.getByText('Error: GET /shows failed: 502. Check Sonarr settings.').waitFor();
});

tvJourney('a season is found, selected and copied with the keyboard alone', async ({ page, dirs }) => {
  await page.getByRole('tab', { name: '🎬 Movies', selected: true }).waitFor();
  await press(page, 'Tab', 'Skip to queue');
  // Past the setup banner: this journey has no movie folder.
  await tabTo(page, '🎬 Movies');
  await press(page, 'ArrowRight', '📺 TV Shows');
  await showList(page).getByRole('article').first().waitFor();

  // The show list is one stop, moved through with the arrows, Home and End.
  await tabTo(page, /Andor2022/);
  await press(page, 'ArrowDown', /Dark/);
  await press(page, 'End', /The Wire/);
  await press(page, 'Home', /Andor/);
  await press(page, 'ArrowDown', /Dark/);
  await press(page, 'Enter', /Dark/);
  await season(page, 'Dark', 2).waitFor();
  await press(page, 'Tab', /^Season 1, 2 of 4 unwatched, /);
  await press(page, 'Tab', 'Unwatched only, Season 1');
  await press(page, 'Tab', /^Season 2, 2 of 2 unwatched, /);
  await press(page, 'Shift+Tab', 'Unwatched only, Season 1');
  await press(page, 'Space', 'Unwatched only, Season 1');
  assert.equal(
    await page.getByRole('switch', { name: 'Unwatched only, Season 1' }).getAttribute('aria-checked'),
    'false',
  );
  await press(page, 'Shift+Tab', /^Season 1, /);
  await press(page, 'Space', /^Season 1, /);
  await queuePanel(page).getByRole('listitem', { name: 'Dark season 1' }).waitFor();

  await tabTo(page, '⬇ Start Download');
  // The focus goes to the batch's progress, never to Abort, where a second Enter would stop it.
  await press(page, 'Enter', 'Batch progress');
  await copyNews(page).getByText('Copy finished: 4 of 4 files copied, 0 skipped, 0 failed.').waitFor();
  assert.equal((await readdir(path.join(dirs.dest, 'Dark/Season 1'))).length, 4);
});
