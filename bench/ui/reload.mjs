#!/usr/bin/env node
// A page reloaded while the backend's batch runs, in Chromium against the real backend and the fake
// media servers: from the reload call to the running batch painted in the queue panel (the file
// under way shown as "Copying" with its progress), against the same page reloaded idle, from the
// reload call to its queue panel painted with the same entries and no batch, measured in the same
// run. The batch's first copy is held mid-file on a paused FAT32 drive (drives.js) for all its
// turns, so that each reload finds it under way; it is let go at the end and must run to its end.
// Goal: a reloaded page shows the running batch within 2 s (every turn).
// Usage: node bench/ui/reload.mjs [turns]   (after scripts/build; as root, for the drives; uses
// e2e/node_modules)
import { rm } from 'node:fs/promises';

import { DrivesMissing, openDrives } from '../../e2e/lib/drives.js';
import { launchBrowser, saveSettings, startBackend, startFakeServers } from '../../e2e/lib/harness.js';
import {
  entry,
  expectSummary,
  queueFolders,
  select,
  startButton,
  writeQueueLibrary,
} from '../../e2e/lib/queue-parts.js';
import { startHeld } from '../../e2e/lib/stopping.js';

const TURNS = Number(process.argv[2] ?? 5);
const GOAL_MS = 2000;
// The held copy's entry: the one whose state each mark reads.
const HELD = 'The Dark Knight';

// Marks in epoch milliseconds, each after the frame that shows it: the held movie's entry in the
// queue panel, and that entry as the running batch shows it, "Copying" with a bar past 0 %. Epoch
// time, since the reload call that they are measured from is made in this process.
function instrument(title) {
  const afterPaint = (done) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => done(performance.timeOrigin + performance.now());
      channel.port2.postMessage(0);
    });
  const marks = (window.__marks = {});
  const once = (name, found) => {
    if (marks[`${name}Seen`] === undefined && found()) {
      marks[`${name}Seen`] = true;
      afterPaint((t) => (marks[name] = t));
    }
  };
  const held = () =>
    document.querySelector(`[aria-label="📋 Download Queue"] [aria-label="Queued"] li[aria-label="${title}"]`);
  const copying = () => {
    const item = held();
    const bar = item?.querySelector('[role="progressbar"]');
    return (
      bar &&
      Number(bar.getAttribute('aria-valuenow')) > 0 &&
      [...item.querySelectorAll('p')].some((line) => line.textContent === 'Copying')
    );
  };
  new MutationObserver(() => {
    once('queue', held);
    once('running', copying);
  }).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
}

const now = () => performance.timeOrigin + performance.now();
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;

// The reload call to each of `marks`, in ms. A page that hears of the batch only after its checks of
// the queue have gone out leaves them waiting on the paused source drive, each holding one of the
// backend's workers: a few such turns and the page itself is no longer served.
async function reload(page, marks) {
  const called = now();
  try {
    await page.reload();
    await page.waitForFunction((names) => names.every((name) => window.__marks?.[name] !== undefined), marks, {
      timeout: 30_000,
    });
  } catch (error) {
    const seen = await page.evaluate(() => JSON.stringify(window.__marks)).catch(() => 'no page');
    throw new Error(`a reload did not paint ${marks.join(' and ')} (marks seen: ${seen})`, { cause: error });
  }
  const at = await page.evaluate((names) => names.map((name) => window.__marks[name]), marks);
  return at.map((t) => t - called);
}

let drives;
try {
  drives = await openDrives();
} catch (error) {
  if (!(error instanceof DrivesMissing)) throw error;
  console.error(`bench/ui/reload.mjs holds a copy on a paused drive, which cannot be had here: ${error.message}`);
  process.exit(1);
}
const library = await writeQueueLibrary();
const servers = await startFakeServers({ data: library });
const backend = await startBackend({ prefix: drives.prefix });
const dirs = await queueFolders({ drives, held: true });
await saveSettings(backend, dirs.settings(servers));
const browser = await launchBrowser();
const { page } = browser;
await page.addInitScript(instrument, HELD);
// Leaving a page whose batch runs should ask nothing; a question would stand in the reload's way.
let dialogs = 0;
page.on('dialog', (dialog) => {
  dialogs++;
  return dialog.accept();
});
try {
  await page.goto(backend.url);
  await select(page, HELD, 'Heat');
  await entry(page, 'Heat').waitFor();

  // The anchor: the idle page, no batch run yet, after one reload that warms the browser's cache.
  await reload(page, ['queue']);
  const idle = [];
  for (let turn = 0; turn < TURNS; turn++) idle.push((await reload(page, ['queue']))[0]);

  await startHeld(page, startButton(page), backend, dirs.drive);
  await entry(page, HELD).getByText('Copying', { exact: true }).waitFor();
  const running = [];
  const entries = [];
  for (let turn = 0; turn < TURNS; turn++) {
    const [queue, shown] = await reload(page, ['queue', 'running']);
    entries.push(queue);
    running.push(shown);
  }
  // The batch outlived the reloads.
  dirs.drive.resume();
  await expectSummary(page, ['2 copied · 0 skipped · 0 failed', 'All copies are on the drive']);

  const anchor = median(idle);
  const worst = Math.max(...running);
  const line = (what, figures, note = '') =>
    console.log(
      `  ${what.padEnd(36)} ${ms(median(figures)).padStart(9)}, max ${ms(Math.max(...figures)).padStart(9)}${note}`,
    );
  console.log(`reload call to the queue panel painted (median of ${TURNS}, max):`);
  line('idle page, no batch', idle, '   (anchor)');
  line("mid-batch, the queue's entries", entries);
  line('mid-batch, "Copying" with progress', running, `   ratio ${(median(running) / anchor).toFixed(2)}x`);
  const margin = GOAL_MS - worst;
  console.log(
    `goal: a reloaded page shows the running batch within 2 s: ${margin >= 0 ? 'met' : 'missed'}, ` +
      `margin ${ms(margin)} on the slowest of ${TURNS} turns`,
  );
  if (dialogs > 0) console.log(`(leaving the page asked ${dialogs} question(s), accepted)`);
} finally {
  await browser.close();
  // A copy held on a paused drive would keep the backend from ending.
  drives.resumeAll();
  await backend.stop();
  await servers.stop();
  await drives.close();
  await rm(dirs.root, { recursive: true, force: true });
  await rm(library, { recursive: true, force: true });
}
