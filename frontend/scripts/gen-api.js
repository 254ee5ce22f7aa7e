// Writes the API's types (src/types/api.gen.ts) from the /openapi.json of a built backend, and the
// settings a fresh config folder answers (src/config/default-settings.gen.ts): the tests start
// from them, and a page whose backend cannot read its settings offers them to save over the file.
// With --check, writes nothing and fails when either file differs from what it would write.
// The backend is build/bin/wayfold-backend, or $WAYFOLD_BACKEND_EXE.
import { spawn } from 'node:child_process';
import { copyFile, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import openapiTS, { astToString } from 'openapi-typescript';
import prettier from 'prettier';

const frontend = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const backendExe = process.env.WAYFOLD_BACKEND_EXE ?? path.resolve(frontend, '../build/bin/wayfold-backend');
const check = process.argv.includes('--check');

const HEADER = '// Written by `npm run gen:api` from the backend; edit the backend, not this file.\n';

// A copy of the backend in a fresh folder (it keeps config.json beside itself) on a port of the
// system's choosing, which its log line "Listening on http://127.0.0.1:N" names.
async function withBackend(use) {
  const folder = await mkdtemp(path.join(tmpdir(), 'wayfold-gen-api-'));
  const executable = path.join(folder, 'wayfold-backend');
  await copyFile(backendExe, executable);
  const child = spawn(executable, ['--port', '0'], { cwd: folder, stdio: ['ignore', 'ignore', 'pipe'] });
  try {
    const url = await new Promise((resolve, reject) => {
      let log = '';
      child.once('error', reject);
      child.once('exit', (code) => reject(new Error(`The backend ended (${code}) before listening:\n${log}`)));
      child.stderr.on('data', (chunk) => {
        log += chunk;
        const listening = log.match(/Listening on (http:\/\/127\.0\.0\.1:\d+)/);
        if (listening) resolve(listening[1]);
      });
    });
    return await use(url);
  } finally {
    child.kill('SIGTERM');
    if (child.exitCode === null && child.signalCode === null) await new Promise((r) => child.once('exit', r));
    await rm(folder, { recursive: true, force: true });
  }
}

async function fetchJson(url) {
  const answer = await fetch(url);
  if (!answer.ok) throw new Error(`GET ${url} failed: ${answer.status}`);
  return answer.json();
}

const [description, settings] = await withBackend((url) =>
  Promise.all([fetchJson(`${url}/openapi.json`), fetchJson(`${url}/api/settings`)]),
);

const types = HEADER + astToString(await openapiTS(description));
const defaults = `${HEADER}import type { AppSettings } from '@/types/api';

// What GET /api/settings answers before anything is saved.
export const DEFAULT_SETTINGS: AppSettings = ${JSON.stringify(settings)};
`;

const prettierOptions = await prettier.resolveConfig(path.join(frontend, 'src/types/api.gen.ts'));
const outputs = [
  ['src/types/api.gen.ts', types],
  ['src/config/default-settings.gen.ts', defaults],
];
const stale = [];
for (const [file, text] of outputs) {
  const target = path.join(frontend, file);
  const formatted = await prettier.format(text, { ...prettierOptions, filepath: target });
  if (check) {
    const current = await readFile(target, 'utf8').catch(() => null);
    if (current !== formatted) stale.push(file);
  } else {
    await writeFile(target, formatted);
  }
}
if (stale.length > 0) {
  console.error(`Not what the backend describes: ${stale.join(', ')}. Run \`npm run gen:api\` in frontend/.`);
  process.exit(1);
}
