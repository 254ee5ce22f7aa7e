// The demo library as a newcomer meets it: stand-in servers, sparse source files, a drive that
// already holds a few, settings of its own. Browse, filter, select, see the space check, copy, see
// the files arrive. Its screenshots of each tab are the README's (docs/screenshots/).
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, readdir, rm, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { API_KEY, PLEX_TOKEN, writeDemo } from '../../tools/demo/demo-library.mjs';
import { freePort, launchBrowser, saveSettings, screenshot, startBackend, startFakeServers } from '../lib/harness.js';

const DOCS = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../docs/screenshots');

const root = await mkdtemp(path.join(tmpdir(), 'wayfold-demo-'));
after(() => rm(root, { recursive: true, force: true }));

async function tabScreenshot(page, name) {
  await mkdir(DOCS, { recursive: true });
  // Posters load lazily: wait for the ones in view before the picture is taken.
  await page.waitForFunction(() =>
    [...document.querySelectorAll('main img')].every((img) => !img.checkVisibility() || img.complete),
  );
  await page.screenshot({ path: path.join(DOCS, `${name}.png`) });
}

const queuePanel = (page) => page.getByRole('region', { name: '📋 Download Queue' });
const entry = (page, name) => queuePanel(page).getByRole('listitem', { name, exact: true });
const startButton = (page) => queuePanel(page).getByRole('button', { name: '⬇ Start Download' });

test(
  'the demo library can be browsed, filtered, selected and copied onto its drive',
  { timeout: 180_000 },
  async () => {
    const ports = { radarr: await freePort(), sonarr: await freePort(), plex: await freePort() };
    const demo = await writeDemo(path.join(root, 'demo'), ports);
    const servers = await startFakeServers({ data: demo.data, ports, apiKey: API_KEY, plexToken: PLEX_TOKEN });
    const backend = await startBackend({ env: { WAYFOLD_CONFIG_DIR: demo.config, WAYFOLD_DEMO: '1' } });
    // Subtitles travel: the demo names them as Radarr does, after the movie's file or its folder.
    await saveSettings(backend, { storage: { copy_subtitles: true } });
    const { page, close } = await launchBrowser();
    try {
      await page.goto(backend.url);
      await page.getByRole('region', { name: 'Demo' }).getByText('Demo library').waitFor();
      assert.equal(await page.getByRole('region', { name: 'Setup incomplete' }).count(), 0);

      // Movies: the unwatched ones at first, each with the poster its server draws.
      const grid = page.getByRole('region', { name: 'Movie grid' });
      const counter = page.getByRole('region', { name: '🎬 Movies' }).getByRole('status');
      await counter
        .getByText(`${demo.movies - demo.moviesWatched} movies · ${demo.moviesWatched} watched hidden · 0 selected`)
        .waitFor();
      const metropolis = grid.getByRole('button', { name: /^Metropolis, / });
      const poster = metropolis.locator('img');
      await page.waitForFunction((img) => img.complete && img.naturalWidth > 0, await poster.elementHandle());
      assert.match(await metropolis.textContent(), /41\.2 GB/);

      await page.getByLabel('Genre').selectOption('Horror');
      await counter.getByText(/^6 movies( · \d+ watched hidden)? · 0 selected$/).waitFor();
      await page.getByLabel('Genre').selectOption('');
      await page.getByLabel('Tag').selectOption({ label: 'noir' });
      await counter.getByText(/^5 movies( · \d+ watched hidden)? · 0 selected$/).waitFor();
      await page.getByLabel('Tag').selectOption('');

      // A movie already on the drive is marked in the queue; the space check shows what is free.
      for (const title of ['Metropolis', 'The General', 'Carnival of Souls'])
        await grid.getByRole('button', { name: new RegExp(`^${title}, `) }).click();
      await entry(page, 'The General').getByText('✓ on disk').waitFor();
      await entry(page, 'Metropolis')
        .getByText(/ · 2 subtitles$/)
        .waitFor();
      await entry(page, 'Carnival of Souls')
        .getByText(/ · 1 subtitle$/)
        .waitFor();
      await queuePanel(page)
        .getByText(/ free · .+ after the copy$/)
        .first()
        .waitFor();
      await tabScreenshot(page, 'movies');

      await startButton(page).click();
      await entry(page, 'Metropolis').getByText('Done', { exact: true }).waitFor({ timeout: 60_000 });
      await entry(page, 'Carnival of Souls').getByText('Done', { exact: true }).waitFor({ timeout: 60_000 });
      await entry(page, 'The General').getByText('Skipped', { exact: true }).waitFor();
      for (const folder of ['Metropolis (1927)', 'Carnival of Souls (1962)']) {
        const [name] = (await readdir(path.join(demo.source, 'movies', folder))).filter((f) => f.endsWith('.mkv'));
        const copied = await stat(path.join(demo.drive, 'Movies', folder, name));
        assert.equal(copied.size, (await stat(path.join(demo.source, 'movies', folder, name))).size, folder);
      }
      // Named after the folder at the source, after the copied file on the drive.
      assert.deepEqual((await readdir(path.join(demo.drive, 'Movies', 'Metropolis (1927)'))).sort(), [
        'Metropolis (1927) Bluray-2160p.de.srt',
        'Metropolis (1927) Bluray-2160p.en.srt',
        'Metropolis (1927) Bluray-2160p.mkv',
      ]);
      await screenshot(page, 'demo-movies-copied');

      // TV: the series with their posters, a season already on the drive, one to copy.
      await page.getByRole('tab', { name: '📺 TV Shows' }).click();
      const showList = page.getByRole('region', { name: 'Show list' });
      const card = (title) => showList.getByRole('article', { name: title, exact: true });
      const season = (title, n) => card(title).getByRole('group', { name: `Season ${n}`, exact: true });
      await card('Bonanza').waitFor();
      await card('Sherlock Holmes').getByRole('button').first().click();
      await season('Sherlock Holmes', 1).getByText('On the drive', { exact: true }).first().waitFor();
      await card('Bonanza').getByRole('button').first().click();
      await season('Bonanza', 2).getByRole('button', { name: 'Season 2' }).click();
      const bonanza = entry(page, 'Bonanza season 2');
      assert.match(await bonanza.textContent(), /Season 2 · unwatched only/);
      await page
        .getByRole('region', { name: '📺 On Disk' })
        .getByRole('button', { name: /Sherlock Holmes/ })
        .waitFor();
      await tabScreenshot(page, 'tv');

      await startButton(page).click();
      // The movies of the first batch are skipped now.
      await page
        .getByRole('region', { name: 'Last batch' })
        .getByText('5 copied · 3 skipped · 0 failed', { exact: true })
        .waitFor({ timeout: 60_000 });
      // Episodes 1 to 3 of season 2 are watched: the other five arrive.
      assert.equal((await readdir(path.join(demo.drive, 'TV', 'Bonanza', 'Season 02'))).length, 5);

      // Settings: the stand-in servers and the demo's own folders.
      await page.getByRole('tab', { name: '⚙️ Settings' }).click();
      await page.getByRole('button', { name: '🔗 Connections' }).click();
      for (const name of ['Plex Media Server', 'Sonarr']) {
        const card = page.getByRole('region', { name, exact: true });
        await card.getByRole('button', { name: '⚡ Test Connection' }).click();
        await card.locator('header').getByText('Connected', { exact: true }).waitFor();
      }
      await page
        .getByRole('region', { name: 'Plex Media Server', exact: true })
        .evaluate((card) => card.scrollIntoView({ block: 'start' }));
      await tabScreenshot(page, 'settings');
    } catch (error) {
      await screenshot(page, 'failed-demo').catch(() => {});
      throw error;
    } finally {
      await close();
      await backend.stop();
      await servers.stop();
    }
  },
);
