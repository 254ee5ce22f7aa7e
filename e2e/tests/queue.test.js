// How a batch ends, on screen and on the drive: a run-through, stops, a drive pulled mid-batch, and
// what the panel shows afterwards (the summary, fresh drive figures, a queue kept over a reload,
// "Retry failed"), with real drives (drives.js): a tmpfs of a fixed size as the destination, and the
// sources on a FAT32 drive that is paused under a copy to hold it mid-file.
import assert from 'node:assert/strict';
import { readFile, readdir, rm, statfs } from 'node:fs/promises';

import { expectAccessible } from '../lib/axe.js';
import { holdMidFile } from '../lib/drives.js';
import { fakeSettings, journey, screenshot, startFakeServers } from '../lib/harness.js';
import {
  abortButton,
  button,
  card,
  entry,
  entryTitles,
  exists,
  expectSummary,
  HEAT,
  KNIGHT,
  ON_REQUEST,
  queueJourney,
  queueLibrary as library,
  queuePanel,
  select,
  startButton,
  summary,
} from '../lib/queue-journey.js';
import { pastAbortGrace, pressStop, startHeld } from '../lib/stopping.js';

const onDisk = (page) => page.getByRole('region', { name: '🎬 On Disk' });
// A figure in MB as the page writes sizes: three significant digits at most.
const megabytes = (bytes) => (bytes < 99.95e6 ? (bytes / 1e6).toFixed(1) : String(Math.round(bytes / 1e6)));

// Free space as the drive row begins it; what the copy leaves may follow it.
async function freeFigure(dir) {
  const { bavail, bsize } = await statfs(dir);
  return new RegExp(`^${megabytes(bavail * bsize).replace('.', '\\.')} MB free( · |$)`);
}

queueJourney(
  'a batch runs through: a double-click on Start aborts nothing, the queue is locked, then a summary, fresh figures and marks, kept over a reload',
  async ({ page, dirs, backend, requests }) => {
    await select(page, 'The Dark Knight', 'Heat');
    const figure = async () => queuePanel(page).getByText(await freeFigure(dirs.seen(dirs.movies)));
    await (await figure()).waitFor();
    assert.equal(await entry(page, 'Heat').getByText('✓ on disk').count(), 0);
    await onDisk(page).getByText('No video files found').waitFor();

    // The second press lands on "✕ Abort", which has just taken Start's place.
    const held = holdMidFile(backend, dirs.drive);
    await startButton(page).click();
    await abortButton(page).click();
    await held;
    // While it runs, nothing takes the entries away, and the stop controls stay in view.
    assert.ok(await button(page, 'Clear all').isDisabled());
    assert.ok(await button(page, 'Remove Heat').isDisabled());
    assert.ok(await button(page, 'Remove The Dark Knight').isDisabled());
    await button(page, 'Stop after this file').waitFor();
    assert.equal(await summary(page).count(), 0);
    dirs.drive.resume();

    await expectSummary(page, [
      '2 copied · 0 skipped · 0 failed',
      'All copies are on the drive',
      'Safe to remove the drive',
    ]);
    assert.ok(!requests.includes('POST /api/queue/stop'), 'no stop was asked for');
    for (const m of [KNIGHT, HEAT]) {
      await entry(page, m.title).getByText('Done', { exact: true }).waitFor();
      assert.ok((await readFile(dirs.destOf(m))).equals(await readFile(dirs.sourceOf(m))), m.title);
    }
    // The drive's figure and the on-disk marks are those of now.
    await (await figure()).waitFor();
    await entry(page, 'Heat').getByText('✓ on disk').waitFor();
    await entry(page, 'The Dark Knight').getByText('✓ on disk').waitFor();
    await onDisk(page).getByRole('listitem').nth(1).waitFor();
    assert.deepEqual(await onDisk(page).getByRole('listitem').allTextContents(), [
      'Heat.mkv3.1 MB',
      'The Dark Knight.mkv8.4 MB',
    ]);
    await screenshot(page, 'queue-run-through');
    await expectAccessible(page, 'the queue after a batch');

    await page.reload();
    await entry(page, 'Heat').waitFor();
    assert.deepEqual(await entryTitles(page), ['The Dark Knight', 'Heat']);
    await expectSummary(page, ['2 copied · 0 skipped · 0 failed', 'All copies are on the drive']);
  },
  { held: true },
);

queueJourney(
  'a page reloaded mid-batch keeps the queue and follows the batch the backend goes on with, to its end',
  async ({ page, dirs, backend }) => {
    await select(page, 'The Dark Knight', 'Heat');
    await startHeld(page, startButton(page), backend, dirs.drive);
    // Leaving asks nothing: the backend runs the batch whoever follows it.
    let asked = null;
    page.once('dialog', async (dialog) => {
      asked = dialog.type();
      await dialog.accept();
    });
    await page.reload();

    // The batch as the backend holds it: the file under way, the stop controls, no summary (how soon
    // is measured by bench/ui/reload.mjs).
    await entry(page, 'The Dark Knight').getByText('Copying', { exact: true }).waitFor();
    await abortButton(page).waitFor();
    assert.equal(asked, null);
    assert.deepEqual(await entryTitles(page), ['The Dark Knight', 'Heat']);
    assert.equal(await summary(page).count(), 0);
    await screenshot(page, 'queue-followed-after-reload');
    dirs.drive.resume();

    await expectSummary(page, [
      '2 copied · 0 skipped · 0 failed',
      'All copies are on the drive',
      'Safe to remove the drive',
    ]);
    for (const m of [KNIGHT, HEAT])
      assert.ok((await readFile(dirs.destOf(m))).equals(await readFile(dirs.sourceOf(m))), m.title);
    assert.equal(await startButton(page).getAttribute('aria-disabled'), null);
  },
  { held: true },
);

queueJourney(
  'a stop after the file under way leaves it whole and starts nothing more',
  async ({ page, dirs, backend }) => {
    await select(page, 'The Dark Knight', 'Heat');
    const shownAt = await startHeld(page, startButton(page), backend, dirs.drive);
    // "Stop after this file" takes a press once the page has heard of a file under way, and not in
    // the first moments it shares with Abort.
    await entry(page, 'The Dark Knight').getByText('Copying', { exact: true }).waitFor();
    await pastAbortGrace(shownAt);
    await pressStop(page, button(page, 'Stop after this file'));
    await queuePanel(page).getByText('Stopping after this file…').waitFor();
    dirs.drive.resume();

    await expectSummary(page, [
      '1 copied · 0 skipped · 0 failed · 1 not copied',
      ON_REQUEST,
      'Safe to remove the drive',
    ]);
    await entry(page, 'The Dark Knight').getByText('Done', { exact: true }).waitFor();
    assert.equal(await entry(page, 'Heat').getByRole('progressbar').count(), 0);
    assert.ok((await readFile(dirs.destOf(KNIGHT))).equals(await readFile(dirs.sourceOf(KNIGHT))));
    assert.equal(await exists(dirs.destOf(HEAT)), false);
  },
  { held: true },
);

queueJourney(
  'a drive pulled mid-batch ends it with the reason, and "Retry failed" copies the failed file once it is back',
  async ({ page, dirs, backend, drives }) => {
    await select(page, 'The Dark Knight', 'Heat', 'Akira');
    await startHeld(page, startButton(page), backend, dirs.drive);
    await drives.pull(dirs.movies);
    dirs.drive.resume();

    const gone = `The drive that held ${dirs.movies} is no longer there`;
    await expectSummary(page, ['0 copied · 0 skipped · 1 failed · 2 not copied', `Stopped: ${gone}`]);
    await summary(page).getByText(`The Dark Knight: ${gone}`).waitFor();
    await entry(page, 'The Dark Knight').getByText('Error', { exact: true }).waitFor();
    for (const title of ['Heat', 'Akira']) assert.equal(await entry(page, title).getByRole('progressbar').count(), 0);
    // Nothing was written where the drive was.
    assert.deepEqual(await readdir(dirs.seen(dirs.movies)), []);
    await screenshot(page, 'queue-drive-pulled');

    // Plugged in again: only the failed file is queued and copied.
    await drives.tmpfs('movies', '32m');
    await button(page, 'Retry failed').click();
    await expectSummary(page, ['1 copied · 0 skipped · 0 failed', 'All copies are on the drive']);
    assert.deepEqual(await entryTitles(page), ['The Dark Knight']);
    assert.ok((await readFile(dirs.destOf(KNIGHT))).equals(await readFile(dirs.sourceOf(KNIGHT))));
    assert.equal(await exists(dirs.destOf(HEAT)), false);
  },
  { held: true },
);

queueJourney(
  'the space test weighs each drive on its own: a small TV drive does not hold back a movies batch',
  async ({ page, dirs }) => {
    await select(page, 'The Dark Knight', 'Heat');
    await startButton(page).click();
    const warning = queuePanel(page).getByRole('alertdialog', { name: 'Not enough space' });
    await warning.waitFor();
    await warning.getByText(`Movies drive: ${dirs.movies}`).waitFor();
    assert.equal(await warning.getByText(/^TV drive/).count(), 0);
    await warning.getByRole('button', { name: 'Cancel' }).click();

    await button(page, 'Remove The Dark Knight').click();
    await queuePanel(page).getByText('3.1 MB selected · 3.1 MB to copy').waitFor();
    await startButton(page).click();
    await expectSummary(page, ['1 copied · 0 skipped · 0 failed', 'All copies are on the drive']);
    assert.equal(await warning.count(), 0);
    assert.ok((await readFile(dirs.destOf(HEAT))).equals(await readFile(dirs.sourceOf(HEAT))));
  },
  { moviesDrive: '6m', tvDrive: '1m' },
);

queueJourney(
  'one set of figures: a missing source is told before the start and counted apart, the progress counts to "to copy", the keyboard start keeps the batch, the summary can go',
  async ({ page, dirs, backend, requests }) => {
    await rm(dirs.sourceOf(HEAT));
    // At 1280x720 a title the entry cuts off can still be read whole.
    await page.setViewportSize({ width: 1280, height: 720 });
    await select(page, 'The Dark Knight', 'Heat');
    const title = entry(page, 'The Dark Knight').getByText('The Dark Knight', { exact: true });
    assert.equal(await title.getAttribute('title'), 'The Dark Knight');
    // Named as the backend reaches it, on the source drive at the mapped path.
    await entry(page, 'Heat')
      .getByText(/^The file is not there: \/.*\/Heat \(1995\)\/Heat\.mkv$/)
      .waitFor();
    const footer = queuePanel(page).getByText(/ selected · /);
    await footer.getByText('· 1 file not there').waitFor();
    assert.equal(await footer.textContent(), '8.4 MB selected · 8.4 MB to copy · 1 file not there');
    // Each drive row says what the drive keeps once the copy is on it.
    const { bavail, bsize } = await statfs(dirs.seen(dirs.movies));
    await queuePanel(page)
      .getByText(
        `${megabytes(bavail * bsize)} MB free · ${megabytes(bavail * bsize - KNIGHT.movieFile.size)} MB after the copy`,
      )
      .waitFor();

    // From the keyboard: the focus goes to the progress, so a second Enter stops nothing.
    const held = holdMidFile(backend, dirs.drive);
    await startButton(page).focus();
    await page.keyboard.press('Enter');
    await held;
    const progress = queuePanel(page).getByRole('region', { name: 'Batch progress' });
    assert.ok(await progress.evaluate((region) => region === document.activeElement));
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    assert.match(await progress.textContent(), / of 8\.4 MB/);
    dirs.drive.resume();

    await expectSummary(page, ['1 copied · 0 skipped · 1 failed', 'The batch ran to its end; 1 file not copied']);
    assert.ok(!requests.includes('POST /api/queue/stop'), 'no stop was asked for');
    assert.match(await progress.textContent(), /^1 of 2 files · 1 failed8\.4 MB of 8\.4 MB/);
    await expectAccessible(page, 'the summary of a batch with a missing file');

    // Dismissed, the summary goes with the progress, and stays gone over a reload.
    await summary(page).getByRole('button', { name: "Dismiss the last batch's summary" }).click();
    assert.equal(await summary(page).count(), 0);
    assert.equal(await progress.count(), 0);
    await page.reload();
    await entry(page, 'Heat').waitFor();
    assert.equal(await summary(page).count(), 0);
  },
  { held: true },
);

queueJourney(
  'an aborted movie leaves neither its unfinished copy nor the folder made for it',
  async ({ page, dirs, backend }) => {
    await select(page, 'The Dark Knight');
    const shownAt = await startHeld(page, startButton(page), backend, dirs.drive);
    await entry(page, 'The Dark Knight').getByText('Copying', { exact: true }).waitFor();
    await pastAbortGrace(shownAt);
    await pressStop(page, abortButton(page));
    dirs.drive.resume();
    await expectSummary(page, ['0 copied · 0 skipped · 0 failed · 1 not copied', ON_REQUEST]);
    await entry(page, 'The Dark Knight').getByText('Stopped: the unfinished copy was removed').waitFor();
    // The movies folder itself stays, empty.
    assert.deepEqual(await readdir(dirs.seen(dirs.movies)), []);
  },
  { held: true },
);

// The fake servers are stopped before the page first asks, then started again on the same ports.
journey(
  'an unreachable Radarr shows the backend\'s reason, and "Try again" loads the catalogue once it is back',
  async ({ page, servers }) => {
    await page.getByText(`Radarr unavailable: Connection refused by 127.0.0.1:${servers.radarr.port}`).waitFor();
    await screenshot(page, 'movies-error-detail');
    const again = await startFakeServers({
      data: library,
      ports: { radarr: servers.radarr.port, sonarr: servers.sonarr.port, plex: servers.plex.port },
    });
    try {
      await page.getByRole('button', { name: 'Try again' }).click();
      await card(page, 'Heat').waitFor();
    } finally {
      await again.stop();
    }
  },
  {
    fakeServers: { data: library },
    settings: async (servers) => {
      await servers.stop();
      return fakeSettings(servers);
    },
  },
);
