// The on-disk panel of the movies tab: a flat, sorted list of real files, rescanned on demand.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { fakeSettings, journey } from '../lib/harness.js';

let root;
journey(
  'the movies folder lists each file on its own line, a gone folder is empty and a failed scan shows nothing',
  async ({ page }) => {
    try {
      const panel = page.getByRole('region', { name: '🎬 On Disk' });
      const lines = () => panel.getByRole('listitem').allTextContents();
      await panel.getByRole('status').getByText('3 files · 3.0 MB').waitFor();
      assert.deepEqual(await lines(), ['Heat.mkv1.0 MB', 'Heat.mkv2.0 MB', 'Zodiac.mkv10 B']);

      // A folder that is gone scans as empty.
      await rm(path.join(root, 'movies'), { recursive: true });
      await panel.getByRole('button', { name: '↺ Rescan' }).click();
      await panel.getByText('No video files found').waitFor();
      assert.equal(await panel.getByRole('status').textContent(), '0 files · 0 B');

      // A scan that fails leaves the panel without figures, lines or message.
      await page.route('**/api/storage/scan?*', (route) => route.abort());
      await panel.getByRole('button', { name: '↺ Rescan' }).click();
      await panel.getByText('No video files found').waitFor({ state: 'detached' });
      await page.waitForFunction(() => !document.body.textContent.includes('Scanning…'));
      assert.equal(await panel.getByRole('status').textContent(), '');
      assert.equal(await panel.getByRole('listitem').count(), 0);
    } finally {
      await rm(root, { recursive: true, force: true });
    }
  },
  {
    fakeServers: true,
    settings: async (servers) => {
      root = await mkdtemp(path.join(tmpdir(), 'wayfold-on-disk-'));
      const movies = path.join(root, 'movies');
      for (const [folder, name, size] of [
        ['b', 'Heat.mkv', 1_000_000],
        ['a', 'Heat.mkv', 2_000_000],
        ['Zodiac (2007)', 'Zodiac.mkv', 10],
      ]) {
        await mkdir(path.join(movies, folder), { recursive: true });
        await writeFile(path.join(movies, folder, name), Buffer.alloc(size));
      }
      return fakeSettings(servers, { movies_path: movies });
    },
  },
);
