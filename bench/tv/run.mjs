#!/usr/bin/env node
// The TV tab in Chromium against the real backend and the fake media servers, measured in the
// same run:
//   - tab shown to first painted cards, 2,000 series against 20 (goal: at most 2x);
//   - the on-disk panel: scan answered to the painted listing, 20,000 files against 200.
// Usage: node bench/tv/run.mjs [turns]   (after scripts/build; uses e2e/node_modules)
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { fakeSettings, launchBrowser, saveSettings, startBackend, startFakeServers } from '../../e2e/lib/harness.js';
import { sonarrSeries, writeFakeLibrary } from '../../e2e/lib/library.js';

const TURNS = Number(process.argv[2] ?? 5);
const WORDS = ['Star', 'Night', 'River', 'Ghost', 'Iron', 'Silent', 'Last', 'Blue', 'City', 'Storm', 'Winter', 'Road'];

const catalogue = (count) =>
  Array.from({ length: count }, (_, i) =>
    sonarrSeries({
      id: i + 1,
      title: `${WORDS[i % 12]} ${WORDS[Math.floor(i / 12) % 12]} ${i + 1}`,
      year: 1970 + (i % 55),
      network: i % 3 ? 'HBO' : undefined,
      runtime: 45,
      tags: [i % 4],
      seasons: Array.from({ length: 1 + (i % 6) }, (_, s) => [s + 1, 10, 10 * 1.5e9]),
    }),
  );

// `count` small files as show / season / file, 10 to a season and 10 seasons to a show.
async function tvFolder(count) {
  const root = await mkdtemp(path.join(tmpdir(), 'wayfold-bench-tv-'));
  for (let i = 0; i < count; i++) {
    const show = `Show ${Math.floor(i / 100)}`;
    const season = `Season ${Math.floor(i / 10) % 10}`;
    const folder = path.join(root, show, season);
    if (i % 10 === 0) await mkdir(folder, { recursive: true });
    await writeFile(path.join(folder, `${show} - S01E${String(i % 10).padStart(2, '0')}.mkv`), '');
  }
  return root;
}

// Page-time marks: the TV tab, its first card, the scan's answer and the listing's first line,
// each after the frame that shows it.
function instrument() {
  const afterPaint = (done) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => done(performance.now());
      channel.port2.postMessage(0);
    });
  const marks = (window.__marks = {});
  const once = (name, selector) => {
    if (marks[`${name}Seen`] === undefined && document.querySelector(selector)) {
      marks[`${name}Seen`] = true;
      afterPaint((t) => (marks[name] = t));
    }
  };
  new MutationObserver(() => {
    once('tab', '[aria-label="📺 TV Shows"]');
    once('cards', '[aria-label="Show list"] article');
    once('listing', '[aria-label="Files on disk"] [role="listitem"]');
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;

async function setUp(series, files) {
  const data = await writeFakeLibrary({ series: catalogue(series) });
  const folder = await tvFolder(files);
  const servers = await startFakeServers({ data });
  const backend = await startBackend();
  await saveSettings(backend, fakeSettings(servers, { tv_path: folder }));
  for (const url of ['/api/shows', '/api/movies', '/api/plex/watched'])
    await (await fetch(backend.url + url)).arrayBuffer();
  return {
    backend,
    async stop() {
      await backend.stop();
      await servers.stop();
      await rm(data, { recursive: true, force: true });
      await rm(folder, { recursive: true, force: true });
    },
  };
}

async function measure(page, url) {
  await page.goto(url);
  await page.getByRole('tab', { name: '📺 TV Shows' }).click();
  await page.waitForFunction(() => ['tab', 'cards', 'listing'].every((name) => window.__marks[name] !== undefined));
  return page.evaluate(() => {
    const scan = performance.getEntriesByType('resource').find((entry) => entry.name.includes('/api/storage/scan'));
    const marks = window.__marks;
    return { cards: marks.cards - marks.tab, listing: marks.listing - scan.responseEnd };
  });
}

const small = await setUp(20, 200);
const large = await setUp(2000, 20_000);
const browser = await launchBrowser();
await browser.page.addInitScript(instrument);
try {
  await measure(browser.page, small.backend.url); // warm the browser's cache of the page
  const figures = { small: [], large: [] };
  for (let turn = 0; turn < TURNS; turn++) {
    figures.small.push(await measure(browser.page, small.backend.url));
    figures.large.push(await measure(browser.page, large.backend.url));
  }
  const of = (list, key) => median(list.map((figure) => figure[key]));
  const cards = { small: of(figures.small, 'cards'), large: of(figures.large, 'cards') };
  const listing = { small: of(figures.small, 'listing'), large: of(figures.large, 'listing') };
  console.log(`TV tab shown to first painted cards (median of ${TURNS}):`);
  console.log(`  20 series      ${ms(cards.small)}   (anchor)`);
  console.log(`  2,000 series   ${ms(cards.large)}   ratio ${(cards.large / cards.small).toFixed(2)}x (goal <= 2x)`);
  console.log(`on-disk panel, scan answered to the painted listing (median of ${TURNS}):`);
  console.log(`  200 files      ${ms(listing.small)}   (anchor)`);
  console.log(`  20,000 files   ${ms(listing.large)}   ratio ${(listing.large / listing.small).toFixed(2)}x`);
} finally {
  await browser.close();
  await small.stop();
  await large.stop();
}
