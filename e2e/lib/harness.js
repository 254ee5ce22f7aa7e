// Starts the real backend (and, when a journey needs it, the fake media servers) on free
// loopback ports in throwaway folders, and drives Debian's Chromium against it.
import { spawn } from 'node:child_process';
import { copyFile, mkdir, mkdtemp, readFile, rm } from 'node:fs/promises';
import { createServer, connect } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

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

function startProcess(executable, args, cwd) {
  const child = spawn(executable, args, { cwd, stdio: ['ignore', 'ignore', 'pipe'] });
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
async function waitUntilReady(process, ready, what) {
  let gone = false;
  process.exited.then(() => (gone = true));
  const deadline = Date.now() + 15_000;
  while (Date.now() < deadline) {
    if (gone) return false;
    if (await ready().catch(() => false)) return true;
    await sleep(50);
  }
  await process.stop();
  throw new Error(`${what} did not become ready:\n${process.output()}`);
}

// A copy of the backend in a fresh folder, since it keeps config.json and app.log beside itself.
// A port taken between choosing and binding makes the backend exit; then another port is tried.
export async function startBackend() {
  const folder = await mkdtemp(path.join(tmpdir(), 'wayfold-e2e-'));
  const executable = path.join(folder, 'wayfold-backend');
  await copyFile(BACKEND_EXE, executable);
  for (let attempt = 0; attempt < 3; attempt++) {
    const port = await freePort();
    const url = `http://127.0.0.1:${port}`;
    const backend = startProcess(executable, ['--port', String(port)], folder);
    const health = async () => (await fetch(`${url}/api/health`)).ok;
    if (await waitUntilReady(backend, health, 'The backend')) {
      return {
        url,
        folder,
        configPath: path.join(folder, 'config.json'),
        async stop() {
          await backend.stop();
          await rm(folder, { recursive: true, force: true });
        },
      };
    }
  }
  throw new Error('The backend could not bind a free port');
}

const acceptsConnections = (port) =>
  new Promise((resolve) => {
    const socket = connect(port, '127.0.0.1', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });

// The stand-in Radarr, Sonarr and Plex, for journeys that browse catalogues. `args(port)` gives
// its command line for the chosen port.
export async function startFakeServers({ args = (port) => ['--port', String(port)] } = {}) {
  const port = await freePort();
  const servers = startProcess(FAKE_SERVERS_EXE, args(port), tmpdir());
  if (!(await waitUntilReady(servers, () => acceptsConnections(port), 'The fake media servers')))
    throw new Error(`The fake media servers exited:\n${servers.output()}`);
  return { port, stop: () => servers.stop() };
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
// screenshot of the page when the journey fails.
export function journey(name, run, { fakeServers = false, timeout = 60_000 } = {}) {
  test(name, { timeout }, async () => {
    const servers = fakeServers ? await startFakeServers() : null;
    const backend = await startBackend();
    const browser = await launchBrowser();
    try {
      await browser.page.goto(backend.url);
      await run({ ...browser, backend, servers });
    } catch (error) {
      await screenshot(browser.page, `failed-${name.replace(/[^a-z0-9]+/gi, '-')}`).catch(() => {});
      throw error;
    } finally {
      await browser.close();
      await backend.stop();
      await servers?.stop();
    }
  });
}
