// Starts the real backend (and, when a journey needs it, the fake media servers) on free
// loopback ports in throwaway folders, and drives Debian's Chromium against it.
import { spawn } from 'node:child_process';
import { copyFile, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

import { DrivesMissing, openDrives } from './drives.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../..');

export const BACKEND_EXE = process.env.WAYFOLD_BACKEND_EXE ?? path.join(repo, 'build/bin/wayfold-backend');
export const FAKE_SERVERS_EXE =
  process.env.WAYFOLD_FAKE_SERVERS_EXE ?? path.join(repo, 'build/bin/wayfold-fake-servers');
export const CHROMIUM = process.env.WAYFOLD_CHROMIUM ?? '/usr/bin/chromium';
export const OUTPUT = path.join(here, '../output');

// The shell's window size.
export const VIEWPORT = { width: 1400, height: 900 };

const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

const running = new Set();
process.on('exit', () => running.forEach((child) => child.kill('SIGKILL')));

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function startProcess(executable, args, cwd, env = {}, prefix = []) {
  const command = [...prefix, executable, ...args];
  const child = spawn(command[0], command.slice(1), {
    cwd,
    env: { ...process.env, ...env },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  running.add(child);
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  exited.then(() => running.delete(child));
  return {
    child,
    exited,
    output: () => stderr,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      await exited;
    },
  };
}

// Polls until `ready()` holds, failing early when the process ends first.
async function waitUntilReady(started, ready, what) {
  let gone = false;
  started.exited.then(() => (gone = true));
  const deadline = Date.now() + 15_000;
  while (Date.now() < deadline) {
    if (gone) return false;
    if (await ready().catch(() => false)) return true;
    await sleep(50);
  }
  await started.stop();
  throw new Error(`${what} did not become ready:\n${started.output()}`);
}

// A copy of the backend in a fresh folder, since it keeps config.json and app.log beside itself.
// A port taken between choosing and binding makes the backend exit; then another port is tried.
// `env` adds to its environment; `prefix` goes before its command (see drives.js).
export async function startBackend({ env = {}, prefix = [] } = {}) {
  const folder = await mkdtemp(path.join(tmpdir(), 'wayfold-e2e-'));
  const executable = path.join(folder, 'wayfold-backend');
  await copyFile(BACKEND_EXE, executable);
  for (let attempt = 0; attempt < 3; attempt++) {
    const port = await freePort();
    const url = `http://127.0.0.1:${port}`;
    let backend = startProcess(executable, ['--port', String(port)], folder, env, prefix);
    const health = async () => (await fetch(`${url}/api/health`)).ok;
    if (await waitUntilReady(backend, health, 'The backend')) {
      return {
        url,
        folder,
        configPath: path.join(folder, 'config.json'),
        // Ends the backend as the system ends it (SIGTERM) and starts it again on its folder and
        // port, as after a restart of the machine.
        async restart() {
          await backend.stop();
          backend = startProcess(executable, ['--port', String(port)], folder, env, prefix);
          if (!(await waitUntilReady(backend, health, 'The backend')))
            throw new Error(`The backend did not start again:\n${backend.output()}`);
        },
        async stop() {
          await backend.stop();
          await rm(folder, { recursive: true, force: true });
        },
      };
    }
  }
  throw new Error('The backend could not bind a free port');
}

export const FAKE_DATA = path.join(repo, 'backend/tests/data/fake');
export const FAKE_API_KEY = 'fake-api-key';
export const FAKE_PLEX_TOKEN = 'fake-plex-token';

// The stand-in Radarr, Sonarr and Plex on free ports (or `ports`), serving the recorded answers of
// `data` to requests with the key and token given.
// Each server is `{ url, port, requests(), forgetRequests(), setFault(fault), clearFaults() }`
// over the fake's control endpoints (see tools/fake-media-server/README.md).
export async function startFakeServers({
  data = FAKE_DATA,
  ports = { radarr: 0, sonarr: 0, plex: 0 },
  apiKey = FAKE_API_KEY,
  plexToken = FAKE_PLEX_TOKEN,
} = {}) {
  const args = ['--data', data, '--api-key', apiKey, '--plex-token', plexToken];
  for (const [name, port] of Object.entries(ports)) args.push(`--${name}-port`, String(port));
  const child = spawn(FAKE_SERVERS_EXE, args, { cwd: tmpdir(), stdio: ['ignore', 'pipe', 'pipe'] });
  running.add(child);
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  exited.then(() => running.delete(child));

  // It prints "radarr http://127.0.0.1:N" and so on, one line per server, once all listen.
  const urls = await new Promise((resolve, reject) => {
    const found = {};
    let stdout = '';
    const timer = setTimeout(() => reject(new Error(`The fake media servers did not start:\n${stderr}`)), 15_000);
    child.stdout.on('data', (chunk) => {
      stdout += chunk;
      for (const match of stdout.matchAll(/^(radarr|sonarr|plex) (http:\/\/\S+)$/gm)) found[match[1]] = match[2];
      if (found.radarr && found.sonarr && found.plex) {
        clearTimeout(timer);
        resolve(found);
      }
    });
    exited.then(() => {
      clearTimeout(timer);
      reject(new Error(`The fake media servers exited:\n${stderr}`));
    });
  });

  const server = (url) => ({
    url,
    port: Number(new URL(url).port),
    requests: async () => (await fetch(`${url}/__fake/requests`)).json(),
    forgetRequests: () => fetch(`${url}/__fake/requests`, { method: 'DELETE' }),
    setFault: (fault) =>
      fetch(`${url}/__fake/faults`, {
        method: 'PUT',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(fault),
      }),
    clearFaults: () => fetch(`${url}/__fake/faults`, { method: 'DELETE' }),
  });
  return {
    radarr: server(urls.radarr),
    sonarr: server(urls.sonarr),
    plex: server(urls.plex),
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      await exited;
    },
  };
}

// Settings that reach the fake servers, with `storage` keys to change; `saveSettings` lays them
// over the backend's own.
export function fakeSettings(servers, storage = {}) {
  const connection = (server) => ({ host: '127.0.0.1', port: server.port });
  return {
    radarr: { ...connection(servers.radarr), api_key: FAKE_API_KEY },
    sonarr: { ...connection(servers.sonarr), api_key: FAKE_API_KEY },
    plex: { ...connection(servers.plex), token: FAKE_PLEX_TOKEN },
    storage,
  };
}

// Stores settings through the API, as the page's "Save Settings" does: each section's keys laid
// over the ones the backend holds (its defaults, on a fresh config folder).
export async function saveSettings(backend, changes) {
  const held = await fetch(`${backend.url}/api/settings`);
  if (!held.ok) throw new Error(`GET /api/settings failed: ${held.status} ${await held.text()}`);
  const settings = await held.json();
  for (const [section, keys] of Object.entries(changes)) settings[section] = { ...settings[section], ...keys };
  const answer = await fetch(`${backend.url}/api/settings`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(settings),
  });
  if (!answer.ok) throw new Error(`POST /api/settings failed: ${answer.status} ${await answer.text()}`);
}

// Headless Chromium with a profile of its own that is thrown away afterwards.
export async function launchBrowser() {
  const profile = await mkdtemp(path.join(tmpdir(), 'wayfold-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_ARGS,
    viewport: VIEWPORT,
  });
  // Loopback only: recorded answers name poster hosts on the internet, which tests never reach.
  await context.route(
    (url) => !['127.0.0.1', 'localhost'].includes(url.hostname),
    (route) => route.abort(),
  );
  const page = context.pages()[0] ?? (await context.newPage());
  const consoleLines = [];
  page.on('console', (message) => consoleLines.push(message.text()));
  const requests = [];
  page.on('request', (request) => requests.push(`${request.method()} ${new URL(request.url()).pathname}`));
  return {
    page,
    consoleLines,
    requests,
    async close() {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

export async function screenshot(page, name) {
  await mkdir(OUTPUT, { recursive: true });
  const file = path.join(OUTPUT, `${name}.png`);
  await page.screenshot({ path: file });
  return file;
}

export async function readSavedConfig(backend) {
  return JSON.parse(await readFile(backend.configPath, 'utf8'));
}

// One journey: a fresh backend and browser, the page open at the backend's address, and a
// screenshot of the page when the journey fails. With `fakeServers` (true, or the options of
// `startFakeServers`), the stand-in servers run and `settings(servers, backend, drives)` (default:
// `fakeSettings(servers)`) is stored before the page opens. With `drives`, the backend runs where
// the journey can mount drives (see drives.js), and the journey is skipped, with the reason, on a
// machine that cannot.
// `skip`: the reason the journey cannot run now; it is reported as skipped with that reason.
export function journey(
  name,
  run,
  { fakeServers = false, settings = fakeSettings, timeout = 60_000, skip, drives: wantDrives = false } = {},
) {
  test(name, { timeout, skip }, async (t) => {
    let drives = null;
    if (wantDrives) {
      try {
        drives = await openDrives();
      } catch (error) {
        if (!(error instanceof DrivesMissing)) throw error;
        t.skip(error.message);
        return;
      }
    }
    const servers = fakeServers ? await startFakeServers(fakeServers === true ? {} : fakeServers) : null;
    const backend = await startBackend({ prefix: drives?.prefix });
    const browser = await launchBrowser();
    try {
      if (servers) await saveSettings(backend, await settings(servers, backend, drives));
      await browser.page.goto(backend.url);
      await run({ ...browser, backend, servers, drives });
    } catch (error) {
      await screenshot(browser.page, `failed-${name.replace(/[^a-z0-9]+/gi, '-')}`).catch(() => {});
      throw error;
    } finally {
      await browser.close();
      // A copy held on a paused drive would keep the backend from ending.
      drives?.resumeAll();
      await backend.stop();
      await servers?.stop();
      await drives?.close();
    }
  });
}

// A journey against a fake library (`data`) with throwaway folders: `setUp({ drives })` makes them
// and answers `dirs` with its `root` and `settings(servers)`; the run gets `dirs`, and the folders
// go when the journey ends. `drives` and `timeout` as for `journey`.
export function journeyWithFolders(name, run, { data, setUp, skip, drives, timeout }) {
  let dirs;
  journey(
    name,
    async (context) => {
      try {
        await run({ ...context, dirs });
      } finally {
        await rm(dirs.root, { recursive: true, force: true });
      }
    },
    {
      fakeServers: { data },
      settings: async (servers, backend, drives) => {
        dirs = await setUp({ drives });
        return dirs.settings(servers);
      },
      skip,
      drives,
      timeout,
    },
  );
}

// Writes `bytes` to `file`, making its folders first; answers the bytes.
export async function writeFileIn(file, bytes) {
  await mkdir(path.dirname(file), { recursive: true });
  await writeFile(file, bytes);
  return bytes;
}

// `setUp` for a journey over episodes whose server paths lie under `remote`: each episode's file,
// `content(episode)`, at its mapped place under `source`, an empty `dest`, and settings that map
// `remote` to `source` and copy into `dest`; `storage` is merged over them, and `prepare(dirs)`
// runs last.
export function episodeFolders({ remote, episodes, content, storage = {}, prepare = async () => {} }) {
  return async () => {
    const root = await mkdtemp(path.join(tmpdir(), 'wayfold-episodes-'));
    const source = path.join(root, 'source');
    const dest = path.join(root, 'dest');
    await mkdir(dest, { recursive: true });
    const dirs = {
      root,
      dest,
      sourceOf: (e) => path.join(source, path.relative(remote, e.episodeFile.path)),
      destOf: (e) => path.join(dest, path.relative(remote, e.episodeFile.path)),
      settings: (servers) =>
        fakeSettings(servers, { tv_path: dest, sonarr_remote_prefix: remote, sonarr_local_prefix: source, ...storage }),
    };
    for (const e of episodes) await writeFileIn(dirs.sourceOf(e), content(e));
    await prepare(dirs);
    return dirs;
  };
}
