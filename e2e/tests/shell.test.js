// Journeys through the application shell: the setup banner, the settings load and save, and the
// tabs, against the real backend with no settings stored.
import assert from 'node:assert/strict';
import { access } from 'node:fs/promises';

import { journey, readSavedConfig, screenshot, VIEWPORT } from '../lib/harness.js';

const ALL_MISSING =
  'Radarr host / API key · Sonarr host / API key · Plex host / token · Movies destination folder · TV destination folder';

const banner = (page) => page.getByRole('region', { name: 'Setup incomplete' });
const tab = (page, name) => page.getByRole('tab', { name });
const field = (page, card, label) => page.getByRole('region', { name: card }).getByLabel(label, { exact: true });
const saveStatus = (page) => page.getByRole('status');

async function openSettings(page, section = '🔗 Connections') {
  await tab(page, '⚙️ Settings').click();
  await page.getByRole('button', { name: section }).click();
}

journey('with no settings the banner lists all five items', async ({ page }) => {
  assert.equal(await page.title(), 'Wayfold');
  assert.equal(await banner(page).locator('span').nth(1).textContent(), ALL_MISSING);
  assert.equal(await tab(page, '🎬 Movies').getAttribute('aria-selected'), 'true');

  await banner(page).getByRole('button', { name: 'Go to Settings' }).click();
  assert.equal(await tab(page, '⚙️ Settings').getAttribute('aria-selected'), 'true');
  await page.getByRole('region', { name: 'Radarr' }).waitFor();
});

journey('typing a Radarr host and key removes that item at once, without saving', async ({ page, requests }) => {
  await banner(page).getByText(ALL_MISSING).waitFor();
  await openSettings(page);

  await field(page, 'Radarr', 'Host / IP').fill('192.168.1.20');
  await banner(page).getByText(ALL_MISSING).waitFor();
  await field(page, 'Radarr', 'API Key').fill('0123456789abcdef');
  await banner(page).filter({ hasNotText: 'Radarr' }).getByText('Sonarr host / API key').waitFor();

  assert.deepEqual(
    requests.filter((request) => request.startsWith('POST')),
    [],
  );
});

journey('saving shows "✓ Saved", clears it after 3 seconds, and the settings load again', async ({ page, backend }) => {
  await banner(page).waitFor();
  await openSettings(page);
  await field(page, 'Radarr', 'Host / IP').fill('radarr.lan');
  await field(page, 'Radarr', 'API Key').fill('secret-key');
  await field(page, 'Radarr', 'Port').fill('7879');

  await page.getByRole('button', { name: 'Save Settings' }).click();
  await saveStatus(page).getByText('✓ Saved').waitFor();
  await screenshot(page, 'settings-saved');
  await saveStatus(page).getByText('✓ Saved').waitFor({ state: 'detached', timeout: 10_000 });

  const saved = await readSavedConfig(backend);
  assert.deepEqual(saved.radarr, {
    host: 'radarr.lan',
    port: 7879,
    api_key: 'secret-key',
    base_url: '',
    https: false,
    certificate_sha256: '',
  });

  await page.reload();
  await banner(page).filter({ hasNotText: 'Radarr' }).waitFor();
  await openSettings(page);
  assert.equal(await field(page, 'Radarr', 'Host / IP').inputValue(), 'radarr.lan');
  assert.equal(await field(page, 'Radarr', 'Port').inputValue(), '7879');
});

journey('a port emptied by the user makes the save fail visibly', async ({ page, backend, consoleLines }) => {
  await banner(page).waitFor();
  await openSettings(page);
  await field(page, 'Sonarr', 'Host / IP').fill('sonarr.lan');
  await field(page, 'Sonarr', 'Port').fill('');

  await page.getByRole('button', { name: 'Save Settings' }).click();
  await saveStatus(page).getByText('✗ Save failed — check console').waitFor();
  await screenshot(page, 'settings-save-failed');

  assert.ok(
    consoleLines.some((line) => line.startsWith('Save failed:') && line.includes('POST /settings failed: 422')),
    consoleLines.join('\n'),
  );
  assert.equal(await field(page, 'Sonarr', 'Host / IP').inputValue(), 'sonarr.lan');
  await assert.rejects(access(backend.configPath), 'nothing was stored');
});

journey('switching tabs keeps unsaved settings and shows them on every tab', async ({ page }) => {
  await banner(page).waitFor();
  await openSettings(page, '📁 Storage');
  await field(page, 'Movies Destination', 'Folder Path').fill('/srv/wayfold/movies');
  await openSettings(page, '🔗 Connections');
  await field(page, 'Plex Media Server', 'Host / IP').fill('plex.lan');

  await tab(page, '🎬 Movies').click();
  await page.getByRole('region', { name: '🎬 On Disk' }).getByRole('button', { name: '↺ Rescan' }).waitFor();
  await tab(page, '📺 TV Shows').click();
  await page.getByRole('region', { name: '📺 TV Shows' }).waitFor();
  assert.equal(await page.getByRole('region', { name: '📺 On Disk' }).count(), 0);

  await tab(page, '⚙️ Settings').click();
  assert.equal(await page.getByRole('button', { name: '🔗 Connections' }).getAttribute('aria-current'), 'page');
  assert.equal(await field(page, 'Plex Media Server', 'Host / IP').inputValue(), 'plex.lan');
  await page.getByRole('button', { name: '📁 Storage' }).click();
  assert.equal(await field(page, 'Movies Destination', 'Folder Path').inputValue(), '/srv/wayfold/movies');
  assert.equal(
    await banner(page).locator('span').nth(1).textContent(),
    'Radarr host / API key · Sonarr host / API key · Plex host / token · TV destination folder',
  );
});

// Screenshots for a person to look at; the page must fit the shell's window without scrolling.
journey('each tab fits the window at 1400 x 900', async ({ page }) => {
  await banner(page).waitFor();
  const views = [
    ['movies', () => tab(page, '🎬 Movies').click()],
    ['tv-shows', () => tab(page, '📺 TV Shows').click()],
    ['settings-connections', () => openSettings(page, '🔗 Connections')],
    ['settings-storage', () => openSettings(page, '📁 Storage')],
  ];
  for (const [name, open] of views) {
    await open();
    const size = await page.evaluate(() => ({
      width: document.documentElement.scrollWidth,
      height: document.documentElement.scrollHeight,
    }));
    assert.deepEqual(size, VIEWPORT, `${name} overflows the window`);
    await screenshot(page, name);
  }

  // The connections form is longer than the window: its column scrolls and the save row is reachable.
  await openSettings(page, '🔗 Connections');
  const save = page.getByRole('button', { name: 'Save Settings' });
  await save.scrollIntoViewIfNeeded();
  assert.ok(await save.isVisible());
  await screenshot(page, 'settings-connections-scrolled');
});
