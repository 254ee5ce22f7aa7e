#!/usr/bin/env node
// The movies tab with a 10,000-movie catalogue against the same with 100, in Chromium against the
// real backend and the fake media servers, measured in the same run:
//   - tab shown to first painted cards (catalogue warm in the backend's cache), 10,000 vs 100, and
//     to the first painted "On the drive" mark, half of each catalogue lying on the drive;
//   - keystroke in the search box to the next paint, and to the paint of the filtered grid;
//   - gzipped JavaScript the page loads, against the 150 KB budget;
//   - key presses from the page's first load to the focus on "Start Download" with one movie
//     picked, at 10,000 movies, with the search and with the skip link.
// Usage: node bench/ui/run.mjs [turns]   (after scripts/build; uses e2e/node_modules)
import { gzipSync } from 'node:zlib';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { fakeSettings, launchBrowser, saveSettings, startBackend, startFakeServers } from '../../e2e/lib/harness.js';
import { radarrMovie, writeFakeLibrary } from '../../e2e/lib/library.js';

const TURNS = Number(process.argv[2] ?? 5);
const BUDGET = 150 * 1024;
// Poster addresses as long as Radarr's; on a closed loopback port, so that nothing leaves the machine.
const poster = (i) => `http://127.0.0.1:9/t/p/original/${(i * 2654435761).toString(36)}Xq7bT2.jpg`;

const WORDS = ['Star', 'Night', 'River', 'Ghost', 'Iron', 'Silent', 'Last', 'Blue', 'City', 'Storm', 'Winter', 'Road'];
const GENRES = ['Action', 'Comedy', 'Drama', 'Horror', 'Romance', 'Science Fiction', 'Thriller', 'Animation'];

function catalogue(count) {
  return Array.from({ length: count }, (_, i) =>
    radarrMovie({
      id: i + 1,
      title: `${WORDS[i % 12]} ${WORDS[Math.floor(i / 12) % 12]} ${WORDS[Math.floor(i / 144) % 12]} ${i + 1}`,
      year: 1950 + (i % 75),
      genres: [GENRES[i % 8], GENRES[(i * 7) % 8]],
      tags: [i % 5],
      path: `/data/movies/Movie ${i + 1}/movie.mkv`,
      size: 1e9 + i * 1e6,
      poster: poster(i),
    }),
  );
}

// Marks, in page time: the movies tab and the first cards, each after the frame that shows them;
// per keystroke, its event time, the next frame, and the frame that shows the grid's new count.
function instrument() {
  const afterPaint = (done) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => done(performance.now());
      channel.port2.postMessage(0);
    });
  const marks = (window.__marks = { keys: [] });
  let counter = null;
  new MutationObserver(() => {
    if (marks.tabSeen === undefined && document.querySelector('[aria-label="🎬 Movies"]')) {
      marks.tabSeen = true;
      afterPaint((t) => (marks.tab = t));
    }
    if (marks.cardsSeen === undefined && document.querySelector('[aria-label="Movie grid"] button')) {
      marks.cardsSeen = true;
      afterPaint((t) => (marks.cards = t));
    }
    if (
      marks.driveSeen === undefined &&
      document.querySelector('[aria-label="Movie grid"] [aria-label$=", On the drive"]')
    ) {
      marks.driveSeen = true;
      afterPaint((t) => (marks.drive = t));
    }
    const key = marks.keys.at(-1);
    const text = document.querySelector('[aria-label="🎬 Movies"] [role="status"]')?.textContent;
    if (key && key.grid === undefined && text !== counter) {
      key.grid = null;
      afterPaint((t) => (key.grid = t - key.at));
    }
    counter = text;
  }).observe(document, { subtree: true, childList: true, characterData: true });
  document.addEventListener(
    'keydown',
    (event) => {
      const key = { at: event.timeStamp };
      marks.keys.push(key);
      afterPaint((t) => (key.next = t - key.at));
    },
    true,
  );
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;

// With `folders`, the destinations are set, as for a user past the setup: no banner. With `marked`
// too, half the movies lie in the movies folder (their sources out of reach: any file counts), by
// the second and third words of their titles, so that the first rows in title order hold some.
async function setUp(count, { folders = false, marked = false } = {}) {
  const data = await writeFakeLibrary({ movies: catalogue(count), watchedTmdbIds: [1001, 1002] });
  const servers = await startFakeServers({ data });
  const backend = await startBackend();
  const dest = folders ? await mkdtemp(path.join(tmpdir(), 'wayfold-bench-dest-')) : '';
  for (let i = 0; marked && i < count; i++) {
    if ((Math.floor(i / 12) + Math.floor(i / 144)) % 2 === 1) continue;
    await mkdir(path.join(dest, `Movie ${i + 1}`));
    await writeFile(path.join(dest, `Movie ${i + 1}`, 'movie.mkv'), 'x');
  }
  await saveSettings(backend, fakeSettings(servers, { movies_path: dest, tv_path: dest }));
  for (const path of ['/api/movies', '/api/plex/watched']) await (await fetch(backend.url + path)).arrayBuffer();
  return {
    backend,
    async stop() {
      await backend.stop();
      await servers.stop();
      await rm(data, { recursive: true, force: true });
      if (dest) await rm(dest, { recursive: true, force: true });
    },
  };
}

// Tab shown to the first painted cards, or with `mark` to the first painted "On the drive" mark.
async function firstCards(browser, url, mark = 'cards') {
  await browser.page.goto(url);
  await browser.page.waitForFunction(
    (key) => window.__marks[key] !== undefined && window.__marks.tab !== undefined,
    mark,
  );
  return browser.page.evaluate((key) => window.__marks[key] - window.__marks.tab, mark);
}

async function keystrokes(page, text) {
  const search = page.getByPlaceholder('Search movies…');
  await search.fill('');
  await page.waitForTimeout(300);
  const results = [];
  for (const char of text) {
    const before = await page.evaluate(() => window.__marks.keys.length);
    await search.press(char === ' ' ? 'Space' : char);
    await page.waitForFunction((n) => window.__marks.keys.length > n && window.__marks.keys.at(-1).next, before);
    // A key that leaves the count as it was repaints no counter; it has no grid figure.
    await page.waitForFunction(() => window.__marks.keys.at(-1).grid, null, { timeout: 1000 }).catch(() => {});
    results.push(await page.evaluate(() => window.__marks.keys.at(-1)));
    await page.waitForTimeout(100);
  }
  return results;
}

async function scriptBytes(page) {
  const urls = await page.evaluate(() =>
    performance
      .getEntriesByType('resource')
      .map((entry) => entry.name)
      .filter((name) => name.endsWith('.js')),
  );
  let gzipped = 0;
  for (const url of urls) gzipped += gzipSync(Buffer.from(await (await fetch(url)).arrayBuffer()), { level: 9 }).length;
  return gzipped;
}

// The keyboard journeys: each key press counted, typed letters included. `tabTo` presses `key`
// until the focus is on what `wanted(name)` accepts.
async function keyJourneys(page, url) {
  let presses = 0;
  const press = async (key) => {
    presses++;
    await page.keyboard.press(key);
  };
  const focusName = () =>
    page.evaluate(() => document.activeElement.getAttribute('aria-label') ?? document.activeElement.textContent);
  async function tabTo(wanted, key = 'Tab') {
    for (let i = 0; i < 60; i++) {
      await press(key);
      if (wanted(await focusName())) return;
    }
    throw new Error(`${key} never reached the control`);
  }
  const isStart = (name) => name === '⬇ Start Download';
  const open = async () => {
    presses = 0;
    await page.goto(url);
    await page.waitForSelector('[aria-label="Movie grid"] button');
  };

  // With the search: to the search box, the title's number, Enter to the results, Space to pick.
  await open();
  await tabTo((name) => name === 'Search movies');
  for (const char of '4321') await press(char);
  await press('Enter');
  await page.waitForFunction(() => document.activeElement.getAttribute('aria-label')?.includes(' 4321, '));
  await press('Space');
  await tabTo(isStart);
  const search = presses;

  // With the skip link: to the queue, back one stop to the grid's first card, Space to pick.
  await open();
  await tabTo((name) => name === 'Skip to queue');
  await press('Enter');
  await press('Shift+Tab');
  if (!(await focusName()).includes(', ')) throw new Error('Shift+Tab from the queue is not on a card');
  await press('Space');
  await tabTo(isStart);
  return { search, skip: presses };
}

const sizes = [100, 10_000];
const setups = {};
// The marks are timed apart, with the folders set: the on-disk panel then lists the movies folder too.
const marked = {};
for (const count of sizes) {
  setups[count] = await setUp(count);
  marked[count] = await setUp(count, { folders: true, marked: true });
}
const browser = await launchBrowser();
await browser.page.addInitScript(instrument);
try {
  const first = { 100: [], 10000: [] };
  const marks = { 100: [], 10000: [] };
  await firstCards(browser, setups[100].backend.url); // warm the browser's cache of the page
  for (let turn = 0; turn < TURNS; turn++) {
    for (const count of sizes) {
      first[count].push(await firstCards(browser, setups[count].backend.url));
      marks[count].push(await firstCards(browser, marked[count].backend.url, 'drive'));
    }
  }
  const keys = { 100: [], 10000: [] };
  for (const count of sizes) {
    await firstCards(browser, setups[count].backend.url);
    for (let turn = 0; turn < TURNS; turn++) keys[count].push(...(await keystrokes(browser.page, 'night 1')));
  }
  const js = await scriptBytes(browser.page);
  const keyed = await setUp(10_000, { folders: true });
  const presses = await keyJourneys(browser.page, keyed.backend.url).finally(() => keyed.stop());

  for (const [what, figures] of [
    ['first painted cards', first],
    ['first painted "On the drive" mark, half the catalogue on the drive', marks],
  ]) {
    const small = median(figures[100]);
    const large = median(figures[10000]);
    console.log(`tab shown to ${what} (median of ${TURNS}):`);
    console.log(`  100 movies     ${ms(small)}   (anchor)`);
    console.log(`  10,000 movies  ${ms(large)}   ratio ${(large / small).toFixed(2)}x (goal <= 2x)`);
  }
  for (const count of sizes) {
    const next = keys[count].map((key) => key.next);
    const grid = keys[count].map((key) => key.grid).filter((value) => typeof value === 'number');
    console.log(`keystroke in the search box, ${count.toLocaleString('en')} movies (${next.length} keys):`);
    console.log(`  to next paint          median ${ms(median(next))}, max ${ms(Math.max(...next))}`);
    console.log(
      `  to the filtered grid   median ${ms(median(grid))}, max ${ms(Math.max(...grid))} (${grid.length} keys that changed the count)`,
    );
  }
  const ratio = median(keys[10000].map((key) => key.next)) / median(keys[100].map((key) => key.next));
  console.log(`  next paint, 10,000 against 100: ratio ${ratio.toFixed(2)}x (goal: under 50 ms absolute)`);
  console.log('key presses from first load to "Start Download" with one movie picked, 10,000 movies:');
  console.log(`  with the search     ${presses.search} (goal < 15)`);
  console.log(`  with the skip link  ${presses.skip} (goal < 10)`);
  console.log(
    `gzipped JavaScript loaded: ${(js / 1024).toFixed(1)} KB, ${((js / BUDGET) * 100).toFixed(0)}% of the 150 KB budget`,
  );
} finally {
  await browser.close();
  for (const count of sizes) {
    await setups[count].stop();
    await marked[count].stop();
  }
}
