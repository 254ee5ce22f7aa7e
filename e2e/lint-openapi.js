// Lints the API's description as the built backend serves it with Redocly's recommended rules, and
// fails on any problem, a warning included (Redocly itself fails on errors only).
import { execFile } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { fileURLToPath } from 'node:url';

import { startBackend } from './lib/harness.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const redocly = path.join(here, 'node_modules/@redocly/cli/bin/cli.js');

const folder = await mkdtemp(path.join(tmpdir(), 'wayfold-openapi-'));
try {
  const file = path.join(folder, 'openapi.json');
  const backend = await startBackend();
  try {
    const answer = await fetch(`${backend.url}/openapi.json`);
    if (!answer.ok) throw new Error(`GET /openapi.json answered ${answer.status}`);
    await writeFile(file, await answer.text());
  } finally {
    await backend.stop();
  }
  // Run where no config file lies, so that the recommended rules alone apply.
  const run = await promisify(execFile)(
    process.execPath,
    [redocly, 'lint', '--extends', 'recommended', '--format', 'json', file],
    { cwd: folder, env: { ...process.env, REDOCLY_TELEMETRY: 'off', REDOCLY_SUPPRESS_UPDATE_NOTICE: 'true' } },
  ).catch((failed) => failed);
  const { totals, problems } = JSON.parse(run.stdout);
  for (const problem of problems) {
    const where = problem.location.map((place) => place.pointer).join(', ');
    console.log(`${problem.severity} ${problem.ruleId} at ${where}: ${problem.message}`);
  }
  console.log(`/openapi.json: ${totals.errors} error(s), ${totals.warnings} warning(s)`);
  if (totals.errors + totals.warnings > 0) process.exitCode = 1;
} finally {
  await rm(folder, { recursive: true, force: true });
}
