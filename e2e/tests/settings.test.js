// Journeys through the settings forms against the real backend and the stand-in media servers:
// connection tests, secrets, destination folders with their drive bars and listings (a refused
// folder told at its field and never walked, one not there saved with a warning), and options.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { FAKE_API_KEY, FAKE_PLEX_TOKEN, fakeSettings, journey, screenshot } from '../lib/harness.js';
import { expectAccessible } from '../lib/axe.js';

const CARDS = ['Plex Media Server', 'Sonarr', 'Radarr'];

const region = (page, name) => page.getByRole('region', { name, exact: true });
const field = (page, card, label) => region(page, card).getByLabel(label, { exact: true });
const testButton = (page, card) => region(page, card).getByRole('button', { name: '⚡ Test Connection' });
const cardStatus = (page, card, text) => region(page, card).locator('header').getByText(text, { exact: true });
const footer = (page, card) => region(page, card).locator('footer');

async function openSettings(page, section) {
  await page.getByRole('tab', { name: '⚙️ Settings' }).click();
  await page.getByRole('button', { name: section }).click();
}

journey(
  'each connection test turns "Connected" against the fakes and "Failed" once they stop',
  async ({ page, servers, backend, consoleLines }) => {
    await openSettings(page, '🔗 Connections');
    for (const card of CARDS) {
      await cardStatus(page, card, 'Not tested').waitFor();
      await testButton(page, card).click();
      await cardStatus(page, card, 'Connected').waitFor();
    }
    await screenshot(page, 'settings-connections-connected');
    await expectAccessible(page, 'the Connections settings');

    // A card shown anew has forgotten its test.
    await openSettings(page, '📁 Storage');
    await openSettings(page, '🔗 Connections');
    for (const card of CARDS) await cardStatus(page, card, 'Not tested').waitFor();

    await servers.stop();
    for (const card of CARDS) {
      await testButton(page, card).click();
      await cardStatus(page, card, 'Failed').waitFor();
    }
    // Each card says why.
    for (const card of CARDS)
      assert.match(await footer(page, card).textContent(), /Connection refused by 127\.0\.0\.1:\d+$/);
    await screenshot(page, 'settings-connections-failed');

    // The secrets stay inside their inputs, shown or not, and out of the console and the log.
    assert.equal(await field(page, 'Radarr', 'API Key').getAttribute('type'), 'password');
    await region(page, 'Radarr').getByRole('button', { name: 'Show API Key' }).click();
    assert.equal(await field(page, 'Radarr', 'API Key').getAttribute('type'), 'text');
    assert.equal(await field(page, 'Radarr', 'API Key').inputValue(), FAKE_API_KEY);
    const text = await page.locator('body').innerText();
    const log = await readFile(path.join(backend.folder, 'app.log'), 'utf8');
    assert.match(log, /api\/v3\/system\/status/, "the log records the tests' requests");
    for (const secret of [FAKE_API_KEY, FAKE_PLEX_TOKEN]) {
      assert.ok(!text.includes(secret), `${secret} shows in the page`);
      assert.ok(!consoleLines.some((line) => line.includes(secret)), `${secret} reached the console`);
      assert.ok(!log.includes(secret), `${secret} reached the log`);
    }
  },
  { fakeServers: true },
);

journey('a port holding letters fails the Sonarr test with 422 and fails the save', async ({ page }) => {
  await openSettings(page, '🔗 Connections');
  await field(page, 'Sonarr', 'Host / IP').fill('sonarr.lan');
  await field(page, 'Sonarr', 'Port').fill('89x9');

  await testButton(page, 'Sonarr').click();
  await cardStatus(page, 'Sonarr', 'Failed').waitFor();
  await footer(page, 'Sonarr')
    .getByText(
      'POST /settings/check/sonarr failed: 422 (port: Input should be a valid integer, unable to parse string as an integer)',
      { exact: true },
    )
    .waitFor();

  await page.getByRole('button', { name: 'Save Settings' }).click();
  await page.getByRole('status').getByText('✗ Save failed — check console').waitFor();
});

journey(
  'typing a destination folder asks once, for the final path, and shows its drive and files',
  async ({ page }) => {
    const folder = await mkdtemp(path.join(tmpdir(), 'wayfold-destination-'));
    try {
      await mkdir(path.join(folder, 'Heat (1995)'));
      await writeFile(path.join(folder, 'Heat (1995)', 'Heat (1995).mkv'), Buffer.alloc(2_500_000));
      await writeFile(path.join(folder, 'Alien.MP4'), Buffer.alloc(1_000));
      await writeFile(path.join(folder, 'notes.txt'), 'not a video');
      const asked = [];
      page.on('request', (request) => {
        const url = new URL(request.url());
        if (url.pathname.startsWith('/api/storage/')) asked.push(`${url.pathname} ${url.searchParams.get('path')}`);
      });

      await openSettings(page, '📁 Storage');
      const movies = region(page, 'Movies Destination');
      // Faster than the pause the form waits for, as a person types.
      await movies.getByLabel('Folder Path', { exact: true }).pressSequentially(folder, { delay: 20 });

      await movies.getByText('Heat (1995).mkv', { exact: true }).waitFor();
      await movies.getByText(`${folder}: drive`, { exact: true }).waitFor();
      await movies.getByText(/ free after queue$/).waitFor();
      assert.deepEqual((await movies.getByRole('listitem').allTextContents()).sort(), [
        'Alien.MP41.0 kB',
        'Heat (1995).mkv2.5 MB',
      ]);
      assert.equal(await movies.getByText('Files', { exact: true }).locator('xpath=..').textContent(), '2Files');
      await screenshot(page, 'settings-storage-scanned');
      await expectAccessible(page, 'the Storage settings');

      await page.waitForTimeout(500);
      // The rules' look at the path, then its drive and files: once each, for the final path only.
      assert.deepEqual(asked.sort(), [
        `/api/storage/disk ${folder}`,
        `/api/storage/folder ${folder}`,
        `/api/storage/scan ${folder}`,
      ]);
    } finally {
      await rm(folder, { recursive: true, force: true });
    }
  },
);

// The folder fields ask what the storage routes were asked.
function storageRequests(page) {
  const asked = [];
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (url.pathname.startsWith('/api/storage/')) asked.push(`${url.pathname} ${url.searchParams.get('path')}`);
  });
  return asked;
}

journey('a refused folder is told at its field in plain words, and nothing is walked or measured', async ({ page }) => {
  const asked = storageRequests(page);
  await openSettings(page, '📁 Storage');
  const movies = region(page, 'Movies Destination');
  const input = movies.getByLabel('Folder Path', { exact: true });
  // A placeholder for the system the page runs on.
  assert.equal(await input.getAttribute('placeholder'), 'e.g. /media/usb/Wayfold/Movies');
  await input.pressSequentially('/', { delay: 20 });
  await movies.getByRole('alert').getByText('Choose a folder on the drive, not the root of the system disk').waitFor();
  assert.equal(await input.getAttribute('aria-invalid'), 'true');
  await screenshot(page, 'settings-folder-refused');
  await expectAccessible(page, 'a refused folder');
  await page.waitForTimeout(500);
  assert.deepEqual(asked, ['/api/storage/folder /']);
  assert.equal(await movies.getByRole('group', { name: 'Drive usage' }).count(), 0);
});

journey('a folder that is not there yet is saved with a warning at its field', async ({ page, backend }) => {
  const root = await mkdtemp(path.join(tmpdir(), 'wayfold-unplugged-'));
  try {
    const folder = path.join(root, 'usb', 'Movies');
    await openSettings(page, '📁 Storage');
    const movies = region(page, 'Movies Destination');
    await movies.getByLabel('Folder Path', { exact: true }).fill(folder);
    await movies.getByText('This folder does not exist yet: is the drive connected?', { exact: true }).waitFor();
    await page.getByRole('button', { name: 'Save Settings' }).click();
    await page.getByRole('status').getByText('✓ Saved').waitFor();
    const { storage } = await (await fetch(`${backend.url}/api/settings`)).json();
    assert.equal(storage.movies_path, folder);
    await movies.getByText('This folder does not exist yet: is the drive connected?', { exact: true }).waitFor();

    // Plugged in: the warning goes once the field is looked at again.
    await mkdir(folder, { recursive: true });
    await movies.getByLabel('Folder Path', { exact: true }).fill(`${folder}/`);
    await movies.getByText(`${folder}/: drive`, { exact: true }).waitFor();
    assert.equal(await movies.getByText(/does not exist yet/).count(), 0);
  } finally {
    await rm(root, { recursive: true, force: true });
  }
});

journey(
  '"⬇ Start Download" waits, saying why, while the folder the queue needs is not set',
  async ({ page }) => {
    await page.getByRole('region', { name: 'Movie grid' }).getByRole('button').first().click();
    const queue = page.getByRole('region', { name: '📋 Download Queue' });
    const start = queue.getByRole('button', { name: '⬇ Start Download', exact: true });
    assert.equal(await start.getAttribute('aria-disabled'), 'true');
    await queue.getByText('Set the movies folder in Settings before the start', { exact: true }).waitFor();
    // Pressed all the same, it starts nothing.
    await start.focus();
    await page.keyboard.press('Enter');
    await page.waitForTimeout(300);
    assert.equal(await queue.getByRole('region', { name: 'Batch progress' }).count(), 0);
  },
  { fakeServers: true, settings: (servers) => fakeSettings(servers, { movies_path: '' }) },
);

journey('the switches and mappings are stored by "Save Settings"', async ({ page, backend }) => {
  await openSettings(page, '📁 Storage');
  const options = region(page, 'Options');
  for (const name of ['Preserve folder structure', 'Skip files already at destination']) {
    const toggle = options.getByRole('switch', { name });
    assert.equal(await toggle.getAttribute('aria-checked'), 'true');
    await toggle.click();
    assert.equal(await toggle.getAttribute('aria-checked'), 'false');
  }
  await field(page, 'Radarr Path Mapping', 'Server path prefix').fill('/data/movies');
  await field(page, 'Radarr Path Mapping', 'Local path prefix').fill('\\\\nas\\movies');
  await options.scrollIntoViewIfNeeded();
  await screenshot(page, 'settings-storage-options');

  await page.getByRole('button', { name: 'Save Settings' }).click();
  await page.getByRole('status').getByText('✓ Saved').waitFor();

  const { storage } = await (await fetch(`${backend.url}/api/settings`)).json();
  assert.deepEqual(
    {
      preserve_structure: storage.preserve_structure,
      skip_existing: storage.skip_existing,
      hide_watched_default: storage.hide_watched_default,
      radarr_remote_prefix: storage.radarr_remote_prefix,
      radarr_local_prefix: storage.radarr_local_prefix,
    },
    {
      preserve_structure: false,
      skip_existing: false,
      hide_watched_default: true,
      radarr_remote_prefix: '/data/movies',
      radarr_local_prefix: '\\\\nas\\movies',
    },
  );
});
