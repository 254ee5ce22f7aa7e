// The batch belongs to the backend: a page reloaded, a second page, or no page at all sees the same
// batch to its end; a backend stopped mid-batch leaves it interrupted, to be resumed; and the
// history tells the batches that ended. Real drives as in queue.test.js: the sources on a FAT32
// drive paused under the first copy to hold it mid-file.
import assert from 'node:assert/strict';
import { readFile, rm } from 'node:fs/promises';

import { expectAccessible } from '../lib/axe.js';
import { screenshot } from '../lib/harness.js';
import {
  AKIRA,
  button,
  entry,
  expectSummary,
  HEAT,
  KNIGHT,
  ON_REQUEST,
  progress,
  queueJourney,
  queuePanel,
  select,
  startButton,
  summary,
} from '../lib/queue-journey.js';
import { pastAbortGrace, pressStop, startHeld } from '../lib/stopping.js';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The backend's record of its batch, read as any client reads it.
const batchRecord = async (backend) => (await fetch(`${backend.url}/api/queue/batch`)).json();

// Asks the backend every 50 ms until its batch is no longer running; answers the record.
async function batchEnded(backend) {
  const deadline = Date.now() + 30_000;
  for (;;) {
    const record = await batchRecord(backend);
    if (record.state !== 'running') return record;
    if (Date.now() > deadline) throw new Error(`the batch still runs: ${JSON.stringify(record.counts)}`);
    await sleep(50);
  }
}

const sameBytes = async (dirs, m) => (await readFile(dirs.destOf(m))).equals(await readFile(dirs.sourceOf(m)));

const history = (page) => queuePanel(page).getByRole('region', { name: 'Batch history' });
const pastBatches = (page) => history(page).getByRole('list', { name: 'Past batches' }).getByRole('listitem');

queueJourney(
  'two pages see the same batch: a stop asked in one reaches the other, and both show its end',
  async ({ page, dirs, backend }) => {
    await select(page, 'The Dark Knight', 'Heat');
    const other = await page.context().newPage();
    try {
      await other.goto(backend.url);
      await entry(other, 'Heat').waitFor();
      const shownAt = await startHeld(page, startButton(page), backend, dirs.drive);

      // The other page, open before the start, finds the batch by itself.
      await entry(other, 'The Dark Knight').getByText('Copying', { exact: true }).waitFor();
      await button(other, '✕ Abort').waitFor();
      await pastAbortGrace(shownAt);
      await pressStop(other, button(other, 'Stop after this file'));
      await queuePanel(page).getByText('Stopping after this file…').waitFor();
      await queuePanel(other).getByText('Stopping after this file…').waitFor();
      dirs.drive.resume();

      for (const each of [page, other])
        await expectSummary(each, ['1 copied · 0 skipped · 0 failed · 1 not copied', ON_REQUEST]);
      assert.ok(await sameBytes(dirs, KNIGHT));
    } finally {
      await other.close();
    }
  },
  { held: true },
);

queueJourney(
  'a batch runs to its end after its only page is closed, and a page opened later shows its end',
  async ({ page, dirs, backend }) => {
    await select(page, 'The Dark Knight', 'Heat');
    const context = page.context();
    await startHeld(page, startButton(page), backend, dirs.drive);
    await page.close();
    dirs.drive.resume();

    const record = await batchEnded(backend);
    assert.equal(record.state, 'done');
    assert.deepEqual(record.counts, { pending: 0, copying: 0, copied: 2, skipped: 0, failed: 0, stopped: 0 });
    for (const m of [KNIGHT, HEAT]) assert.ok(await sameBytes(dirs, m), m.title);

    const later = await context.newPage();
    await later.goto(backend.url);
    await expectSummary(later, [
      '2 copied · 0 skipped · 0 failed',
      'All copies are on the drive',
      'Safe to remove the drive',
    ]);
  },
  { held: true },
);

queueJourney(
  'a backend stopped mid-batch leaves it interrupted, and "Resume" copies what is left',
  async ({ page, dirs, backend }) => {
    await select(page, 'The Dark Knight', 'Heat');
    await startHeld(page, startButton(page), backend, dirs.drive);
    // Slowed rather than paused, so that the backend's shutdown is not held by the drive.
    dirs.drive.slow();
    await backend.restart();
    await expectSummary(page, [
      '0 copied · 0 skipped · 0 failed · 2 not copied',
      'Interrupted: The backend stopped while the batch ran',
    ]);
    assert.equal(await queuePanel(page).getByText('Copying', { exact: true }).count(), 0);
    await summary(page)
      .getByText('The Dark Knight: Interrupted: the backend stopped during this copy; resuming continues it')
      .waitFor();
    await screenshot(page, 'batch-interrupted');
    await expectAccessible(page, 'an interrupted batch');

    dirs.drive.resume();
    await button(page, 'Resume').click();
    await expectSummary(page, ['2 copied · 0 skipped · 0 failed', 'All copies are on the drive']);
    for (const m of [KNIGHT, HEAT]) assert.ok(await sameBytes(dirs, m), m.title);
    // The same batch, resumed: one entry in the history.
    await button(page, 'History').click();
    await pastBatches(page).first().waitFor();
    assert.equal(await pastBatches(page).count(), 1);
    assert.match(await pastBatches(page).first().textContent(), /Done2 copied · 0 skipped · 0 failed · /);
  },
  { held: true },
);

queueJourney(
  'the history after three batches that ended three ways: run through, stopped, and with a failed file',
  async ({ page, dirs, backend }) => {
    // One runs through.
    await select(page, 'Heat');
    await startButton(page).click();
    await expectSummary(page, ['1 copied · 0 skipped · 0 failed', 'All copies are on the drive']);

    // One is stopped mid-file.
    await button(page, 'Clear all').click();
    await select(page, 'The Dark Knight');
    const shownAt = await startHeld(page, startButton(page), backend, dirs.drive);
    await entry(page, 'The Dark Knight').getByText('Copying', { exact: true }).waitFor();
    await pastAbortGrace(shownAt);
    await pressStop(page, button(page, '✕ Abort'));
    dirs.drive.resume();
    await expectSummary(page, ['0 copied · 0 skipped · 0 failed · 1 not copied', ON_REQUEST]);

    // One has a file whose source has gone.
    await button(page, 'Clear all').click();
    await rm(dirs.sourceOf(AKIRA));
    await select(page, 'Akira');
    await startButton(page).click();
    await expectSummary(page, ['0 copied · 0 skipped · 1 failed']);

    await button(page, 'History').click();
    await pastBatches(page).nth(2).waitFor();
    const lines = (await pastBatches(page).getByRole('button').allTextContents()).map((text) =>
      text.replace(/^.*?(Done|Stopped|Failed|Interrupted)/, '$1'),
    );
    assert.equal(lines.length, 3);
    assert.match(lines[0], /^Done0 copied · 0 skipped · 1 failed · 0 B of 0 B/);
    assert.match(lines[1], /^Stopped0 copied · 0 skipped · 0 failed · /);
    assert.match(lines[2], /^Done1 copied · 0 skipped · 0 failed · 3\.1 MB of 3\.1 MB/);

    // The newest opens to its file and why it failed.
    await pastBatches(page).first().getByRole('button').click();
    const items = history(page).getByRole('list', { name: 'Items' });
    await items.getByText('Akira', { exact: true }).waitFor();
    await items.getByText(/^Failed · /).waitFor();
    await items.getByText(/Akira\.mkv/).waitFor();
    await screenshot(page, 'queue-history');
    await expectAccessible(page, 'the history with a batch opened');

    // Back to the queue: its summary is there still.
    await button(page, 'History').click();
    assert.equal(await history(page).count(), 0);
    await summary(page).waitFor();
    assert.equal(await progress(page).count(), 1);
  },
  { held: true },
);
