// The copy journey with the keyboard alone: find a movie, select it, start the copy, follow it and
// stop it, with the focus visible at every step and never lost to the page.
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after } from 'node:test';

import { expectAccessible } from '../lib/axe.js';
import { pastAbortGrace, pressStop, stopControlsShown } from '../lib/stopping.js';
import { holdMidFile } from '../lib/drives.js';
import { fakeSettings, journeyWithFolders, writeFileIn } from '../lib/harness.js';
import { copyNews, focused, press, tabTo } from '../lib/keyboard.js';
import { radarrMovie, writeFakeLibrary } from '../lib/library.js';

const REMOTE = '/volume1/Media/Movies';
const MiB = 1024 * 1024;
// Folder names without ":", as Radarr writes them (FAT32 refuses it).
const movie = (id, title, year, size = 4 * MiB, named = title.replaceAll(':', ' -')) =>
  radarrMovie({ id, title, year, size, path: `${REMOTE}/${named} (${year})/${named}.mkv` });
const LONG = 'Harry Potter and the Deathly Hallows: Part 2 (Extended Edition)';
const MOVIES = [
  movie(1, 'Heat', 1995),
  movie(2, 'Akira', 1988),
  movie(3, 'The Dark Knight', 2008, 8 * MiB),
  movie(4, LONG, 2011),
];
const KNIGHT = MOVIES[2];

const library = await writeFakeLibrary({ movies: MOVIES });
after(() => rm(library, { recursive: true, force: true }));

// The sources lie on a FAT32 drive that is paused under the copy, so that the stop comes mid-file.
async function setUp({ drives }) {
  const root = await mkdtemp(path.join(tmpdir(), 'wayfold-keyboard-'));
  const drive = await drives.fat('source');
  const dest = path.join(root, 'dest');
  const placed = (base, m) => path.join(base, path.relative(REMOTE, m.movieFile.path));
  for (const m of MOVIES) await writeFileIn(placed(drives.seen(drive.dir), m), randomBytes(m.movieFile.size));
  await drive.remount();
  return {
    root,
    drive,
    knightDest: placed(dest, KNIGHT),
    settings: (servers) =>
      fakeSettings(servers, {
        movies_path: dest,
        tv_path: dest,
        radarr_remote_prefix: REMOTE,
        radarr_local_prefix: drive.dir,
      }),
  };
}

journeyWithFolders(
  'find, select, copy and stop with the keyboard alone',
  async ({ page, dirs, backend }) => {
    const grid = page.getByRole('region', { name: 'Movie grid' });
    await grid.getByRole('button').first().waitFor();

    await press(page, 'Tab', 'Skip to queue');
    await press(page, 'Tab', '🎬 Movies');
    // The tabs are one stop; the arrows move along them and show each tab.
    await press(page, 'ArrowRight', '📺 TV Shows');
    await page.getByRole('tabpanel', { name: '📺 TV Shows' }).waitFor();
    await press(page, 'ArrowLeft', '🎬 Movies');
    await grid.getByRole('button').first().waitFor();

    // The grid is one stop too, moved through with the arrows, Home and End.
    await press(page, 'Tab', 'Search movies');
    await press(page, 'Enter', /^Akira, 1988, /);
    // A title cut after two lines shows whole above the card that has the focus.
    await press(page, 'ArrowRight', new RegExp(`^${LONG.replace(/[()]/g, '\\$&')}, 2011, `));
    const whole = grid.getByText(LONG, { exact: true });
    await whole.nth(1).waitFor();
    assert.deepEqual(await whole.evaluateAll((spans) => spans.map((span) => span.checkVisibility())), [true, true]);
    await press(page, 'ArrowRight', /^Heat, /);
    await press(page, 'End', /^The Dark Knight, /);
    await press(page, 'Home', /^Akira, /);
    await tabTo(page, 'Search movies', 'Shift+Tab');
    await page.keyboard.type('knight');
    await press(page, 'Enter', /^The Dark Knight, 2008, Bluray-1080p, 8\.4 MB$/);
    await press(page, 'Space', /^The Dark Knight, .*, selected$/);

    // Out of the grid, on to the queue, and the copy.
    await press(page, 'Tab', 'History');
    await press(page, 'Tab', 'Clear all');
    await press(page, 'Tab', 'Remove The Dark Knight');
    await press(page, 'Tab', 'Quality');
    await press(page, 'Tab', '⬇ Start Download');
    const held = holdMidFile(backend, dirs.drive);
    await press(page, 'Enter', 'Batch progress');
    const shownAt = await stopControlsShown(page);
    await held;
    await copyNews(page).getByText('Copy started: 1 file.').waitFor();
    // The focus goes to the batch's progress, not to the abort button in Start's place: a second
    // Enter stops nothing.
    assert.equal((await focused(page)).name, 'Batch progress');
    const bar = page.getByRole('progressbar', { name: 'The Dark Knight' });
    await bar.waitFor();

    await pastAbortGrace(shownAt);
    await press(page, 'Tab', '✕ Abort');
    await pressStop(page, () => press(page, 'Enter', '✕ Abort'));
    await copyNews(page).getByText('Stopping the copy.').waitFor();
    dirs.drive.resume();
    await copyNews(page)
      .getByText(/^Copy stopped on request\. 0 of 1 file copied/)
      .waitFor();
    assert.equal((await focused(page)).name, '⬇ Start Download');

    // Removing the last entry leaves the focus on the queue, not on the page.
    await press(page, 'Shift+Tab', 'Quality');
    await press(page, 'Shift+Tab', 'Remove The Dark Knight');
    await press(page, 'Enter', '📋 Download Queue');
    await page.getByText('Nothing selected').waitFor();

    // And the skip link reaches the queue from the top of the page.
    await page.reload();
    await grid.getByRole('button').first().waitFor();
    await press(page, 'Tab', 'Skip to queue');
    assert.ok(await page.getByRole('link', { name: 'Skip to queue' }).isVisible());
    await press(page, 'Enter', '📋 Download Queue');

    // The batches that ended, read from the keyboard: the stopped one opens to its file.
    await press(page, 'Tab', 'History');
    await press(page, 'Enter', 'History');
    const history = page.getByRole('region', { name: 'Batch history' });
    await history.getByRole('list', { name: 'Past batches' }).waitFor();
    await press(page, 'Tab', /Stopped0 copied · 0 skipped · 0 failed · /);
    await press(page, 'Enter', /Stopped0 copied/);
    const items = history.getByRole('list', { name: 'Items' });
    await items.getByText('The Dark Knight', { exact: true }).waitFor();
    await expectAccessible(page, 'the history with a batch opened');
  },
  { data: library, setUp, drives: true },
);

// Typed at speed and left with Tab at once: the grid shows the search every time, never the
// catalogue the box had before.
journeyWithFolders(
  'a search typed and left at speed reaches the grid every time',
  async ({ page }) => {
    const grid = page.getByRole('region', { name: 'Movie grid' });
    await grid.getByRole('button').first().waitFor();
    const search = page.getByRole('searchbox', { name: 'Search movies' });
    const titles = () =>
      grid
        .getByRole('button')
        .evaluateAll((cards) => cards.map((card) => card.getAttribute('aria-label').split(', ')[0]));
    for (const [typed, expected] of [
      ['knight', ['The Dark Knight']],
      ['a', ['Akira', LONG, 'Heat', 'The Dark Knight']],
      ['hea', ['Heat']],
      ['akira', ['Akira']],
      ['zzz', []],
      ['deathly', [LONG]],
    ]) {
      await search.focus();
      await page.keyboard.press('ControlOrMeta+a');
      await page.keyboard.type(typed, { delay: 0 });
      for (let i = 0; i < 3; ++i) await page.keyboard.press('Tab', { delay: 0 });
      await page
        .waitForFunction(
          ([want]) =>
            JSON.stringify(
              [...document.querySelectorAll('[aria-label="Movie grid"] [role="grid"] button')].map(
                (b) => b.getAttribute('aria-label').split(', ')[0],
              ),
            ) === want,
          [JSON.stringify(expected)],
          { timeout: 5000 },
        )
        .catch(async () => assert.deepEqual(await titles(), expected, `after "${typed}"`));
    }
  },
  {
    data: library,
    setUp: async () => {
      const root = await mkdtemp(path.join(tmpdir(), 'wayfold-keyboard-'));
      return { root, settings: (servers) => fakeSettings(servers, { movies_path: path.join(root, 'dest') }) };
    },
  },
);
