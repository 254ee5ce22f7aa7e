// Caring for the drive from the TV tab: keeping a show topped up (the next unwatched episodes
// queued, the watched ones on the drive deleted after a confirmation over the page, the folders
// they leave empty removed and the On Disk panel listing the drive again), subtitles travelling
// with their episodes, and a season toggle that follows a double click while its episodes load.
import assert from 'node:assert/strict';
import { readFile, readdir, rm } from 'node:fs/promises';
import path from 'node:path';
import { after } from 'node:test';

import { episodeFolders, journeyWithFolders, screenshot, writeFileIn } from '../lib/harness.js';
import { expectAccessible } from '../lib/axe.js';
import { sonarrEpisode, sonarrSeries, writeFakeLibrary } from '../lib/library.js';

const REMOTE = '/volume2/TV';
const code = (season, episode) => `S${String(season).padStart(2, '0')}E${String(episode).padStart(2, '0')}`;
const EPISODES = [
  [1, 1],
  [1, 2],
  [1, 3],
  [2, 1],
  [2, 2],
].map(([seasonNumber, episodeNumber]) =>
  sonarrEpisode({
    id: 100 * seasonNumber + episodeNumber,
    seriesId: 1,
    seasonNumber,
    episodeNumber,
    title: `Episode ${episodeNumber}`,
    runtime: 50,
    path: `${REMOTE}/Dark/Season ${seasonNumber}/Dark - ${code(seasonNumber, episodeNumber)}.mkv`,
    size: 1000 + episodeNumber,
  }),
);
const DARK = sonarrSeries({
  id: 1,
  title: 'Dark',
  year: 2017,
  runtime: 50,
  seasons: [
    [1, 3, 3006],
    [2, 2, 2003],
  ],
});

const library = await writeFakeLibrary({
  series: [DARK],
  episodes: { 1: EPISODES },
  watchedEpisodes: [
    [DARK.tvdbId, 1, 1],
    [DARK.tvdbId, 1, 3],
  ],
});
after(() => rm(library, { recursive: true, force: true }));

function driveJourney(name, run, { prepare, storage } = {}) {
  journeyWithFolders(name, run, {
    data: library,
    setUp: episodeFolders({
      remote: REMOTE,
      episodes: EPISODES,
      content: (e) => Buffer.alloc(e.episodeFile.size, e.id),
      storage,
      prepare,
    }),
  });
}

async function openDark(page) {
  await page
    .getByRole('button', { name: 'Watched shown' })
    .or(page.getByRole('button', { name: 'Watched hidden' }))
    .waitFor();
  await page.getByRole('tab', { name: '📺 TV Shows' }).click();
}
const card = (page) =>
  page.getByRole('region', { name: 'Show list' }).getByRole('article', { name: 'Dark', exact: true });
const queuePanel = (page) => page.getByRole('region', { name: '📋 Download Queue' });
const queuedNames = (page) =>
  queuePanel(page)
    .getByRole('listitem')
    .evaluateAll((items) => items.map((item) => item.getAttribute('aria-label')));

driveJourney(
  'keep topped up: the next unwatched episodes are queued and watched ones on the drive are freed',
  async ({ page, dirs }) => {
    await openDark(page);
    await card(page).getByRole('button').first().click();
    const topUp = card(page).getByRole('region', { name: 'Keep topped up' });
    // S01E01 is watched and on the drive; S01E02 is on the drive but unwatched.
    await topUp.getByText('1 watched episode on the drive: S01E01').waitFor();

    await topUp.getByLabel('Keep the next').fill('2');
    await topUp.getByRole('button', { name: 'Queue next 2' }).click();
    // S01E03 is watched: the next two unwatched are S01E02, on the drive already, and S02E01.
    await queuePanel(page).getByRole('listitem', { name: 'Dark season 2' }).waitFor();
    assert.deepEqual(await queuedNames(page), ['Dark season 2']);
    assert.match(await queuePanel(page).getByRole('listitem', { name: 'Dark season 2' }).textContent(), /1 ep · /);
    // The season row tells the pick from the whole season.
    assert.match(await card(page).getByRole('group', { name: 'Season 2' }).textContent(), /1 of \d+ picked/);

    await topUp.getByRole('button', { name: /^Free / }).click();
    const dialog = page.getByRole('alertdialog', { name: /^Delete these files from / });
    assert.deepEqual(await dialog.getByRole('listitem').allTextContents(), ['Dark/Season 1/Dark - S01E01.mkv']);
    await screenshot(page, 'drive-care-confirm-delete');
    await expectAccessible(page, 'the delete confirmation');
    // Modal: Escape cancels and the focus goes back to the button that asked.
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    // The focus goes back a task after the dialog has left the page.
    await page.waitForFunction(() => document.activeElement.textContent.startsWith('Free '));
    await topUp.getByRole('button', { name: /^Free / }).click();
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Cancel');
    await dialog.getByRole('button', { name: 'Delete 1 file' }).click();
    await topUp.getByText('Deleted 1 file').waitFor();
    await topUp.getByText(/watched episode on the drive/).waitFor({ state: 'detached' });

    assert.deepEqual(await readdir(path.join(dirs.dest, 'Dark/Season 1')), ['Dark - S01E02.mkv']);
    assert.equal((await readFile(dirs.sourceOf(EPISODES[0]))).length, 1001);
  },
  {
    prepare: async (dirs) => {
      for (const e of EPISODES.slice(0, 2)) await writeFileIn(dirs.destOf(e), await readFile(dirs.sourceOf(e)));
    },
  },
);

const onDisk = (page) => page.getByRole('region', { name: '📺 On Disk' });

driveJourney(
  'freeing a season asks over the whole page, removes the folder it empties and the On Disk panel follows',
  async ({ page, dirs }) => {
    await page.setViewportSize({ width: 1280, height: 720 });
    await openDark(page);
    await onDisk(page).getByRole('button', { name: /Dark/ }).click();
    await onDisk(page).getByText('Season 1', { exact: true }).waitFor();
    await card(page).getByRole('button').first().click();
    const topUp = card(page).getByRole('region', { name: 'Keep topped up' });
    await topUp.getByText('2 watched episodes on the drive: S01E01, S01E03').waitFor();
    await topUp.getByRole('button', { name: /^Free / }).click();

    // Modal, and in view whatever the card's place: the focus on a Cancel that can be seen.
    const dialog = page.getByRole('alertdialog', { name: /^Delete these files from / });
    const box = await dialog.boundingBox();
    assert.ok(box.y >= 0 && box.y + box.height <= 720, `the dialog at ${box.y}..${box.y + box.height}`);
    const cancel = dialog.getByRole('button', { name: 'Cancel' });
    assert.ok(await cancel.evaluate((button) => button === document.activeElement));
    await screenshot(page, 'drive-care-confirm-over-page');
    await dialog.getByRole('button', { name: 'Delete 2 files' }).click();
    await topUp.getByText('Deleted 2 files').waitFor();

    // The season's folder went with its last files; the show's stays for its other season.
    assert.deepEqual(await readdir(path.join(dirs.dest, 'Dark')), ['Season 2']);
    // Without a rescan, the panel no longer lists the season.
    await onDisk(page).getByText('Season 1', { exact: true }).waitFor({ state: 'detached' });
    await onDisk(page).getByText('Season 2', { exact: true }).waitFor();
  },
  {
    prepare: async (dirs) => {
      for (const e of [EPISODES[0], EPISODES[2], EPISODES[3]])
        await writeFileIn(dirs.destOf(e), await readFile(dirs.sourceOf(e)));
    },
  },
);

driveJourney(
  'a double click while episodes load leaves the season unselected; subtitles travel with a verified copy',
  async ({ page, dirs, servers }) => {
    await openDark(page);
    await card(page).waitFor();
    // Episodes now take a while to arrive.
    await servers.sonarr.setFault({ path: '*', delay_ms: 1500 });
    const loaded = page.waitForResponse((response) => response.url().endsWith('/api/shows/1/episodes'));
    await card(page).getByRole('button').first().click();
    const season2 = card(page).getByRole('button', { name: /^Season 2, / });
    await season2.dblclick();
    await loaded;
    // The rows count from the episodes once they are in: the toggle has settled by then.
    await card(page)
      .getByRole('group', { name: 'Season 2' })
      .getByText(/ of \d+ unwatched/)
      .waitFor();
    await servers.sonarr.clearFaults();
    // Both clicks counted: on, then off again.
    assert.equal(await season2.getAttribute('aria-pressed'), 'false');
    assert.deepEqual(await queuedNames(page), []);

    await season2.click();
    assert.equal(await season2.getAttribute('aria-pressed'), 'true');
    // The queue says how many subtitles go along before the start.
    await queuePanel(page).getByRole('listitem', { name: 'Dark season 2' }).getByText('2 subtitles go along').waitFor();
    await queuePanel(page).getByRole('button', { name: '⬇ Start Download' }).click();
    await queuePanel(page).getByRole('listitem', { name: 'Dark season 2' }).getByText('done').nth(1).waitFor();

    const season = path.join(dirs.dest, 'Dark/Season 2');
    assert.deepEqual((await readdir(season)).sort(), [
      'Dark - S02E01.en.forced.srt',
      'Dark - S02E01.en.srt',
      'Dark - S02E01.mkv',
      'Dark - S02E02.mkv',
    ]);
    assert.equal(await readFile(path.join(season, 'Dark - S02E01.en.srt'), 'utf8'), '1\n00:00 --> 00:01\nHallo\n');
  },
  {
    storage: { copy_subtitles: true, verify_copies: true },
    prepare: async (dirs) => {
      const video = dirs.sourceOf(EPISODES[3]);
      const base = video.slice(0, -'.mkv'.length);
      await writeFileIn(`${base}.en.srt`, '1\n00:00 --> 00:01\nHallo\n');
      await writeFileIn(`${base}.en.forced.srt`, 'forced');
      await writeFileIn(`${base}.nfo`, 'not a subtitle');
    },
  },
);
