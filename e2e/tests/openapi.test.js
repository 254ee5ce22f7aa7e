// The API's description as the backend serves it: valid OpenAPI 3.1 by a validator of its own,
// every path and method in it answered by a real route, and the /docs page showing all of it.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { Validator } from '@seriousme/openapi-schema-validator';

import { launchBrowser, screenshot, startBackend } from '../lib/harness.js';

test('/openapi.json is valid OpenAPI 3.1 and every operation in it reaches a route', { timeout: 60_000 }, async () => {
  const backend = await startBackend();
  try {
    const answer = await fetch(`${backend.url}/openapi.json`);
    assert.equal(answer.status, 200);
    const document = await answer.json();

    const validator = new Validator();
    const result = await validator.validate(document);
    assert.deepEqual(result, { valid: true });
    assert.equal(validator.version, '3.1');

    // Asked without its inputs, an operation answers anything but "no such route": 422 when it
    // takes some. The catch-all page route is asked under a path of its own.
    const operations = Object.entries(document.paths).flatMap(([route, item]) =>
      Object.entries(item).map(([method, operation]) => ({ route, method, operation })),
    );
    assert.ok(operations.length >= 20, `${operations.length} operations`);
    for (const { route, method, operation } of operations) {
      const target = route.replace('{series_id}', '7').replace('{path}', 'assets-or-page');
      const reply = await fetch(backend.url + target, { method: method.toUpperCase() });
      const label = `${method} ${route}: ${reply.status}`;
      assert.ok(![404, 405].includes(reply.status) || Object.hasOwn(operation.responses, '404'), label);
      if (
        Object.hasOwn(operation.responses, '422') &&
        (operation.requestBody || operation.parameters?.some((p) => p.required && p.in === 'query'))
      )
        assert.equal(reply.status, 422, label);
    }
  } finally {
    await backend.stop();
  }
});

test('/docs shows every operation and record of the description', { timeout: 60_000 }, async () => {
  const backend = await startBackend();
  const browser = await launchBrowser();
  try {
    const document = await (await fetch(`${backend.url}/openapi.json`)).json();
    const { page, requests } = browser;
    await page.goto(`${backend.url}/docs`);
    await page.getByRole('heading', { name: `Wayfold API ${document.info.version}` }).waitFor();
    const shown = await page
      .locator('#operations summary')
      .evaluateAll((rows) => rows.map((row) => `${row.children[0].textContent} ${row.children[1].textContent}`));
    const described = Object.entries(document.paths).flatMap(([route, item]) =>
      Object.keys(item).map((method) => `${method} ${route}`),
    );
    assert.deepEqual(shown.sort(), described.sort());
    const records = await page.locator('#records summary').allTextContents();
    assert.deepEqual(records.sort(), Object.keys(document.components.schemas).sort());

    await page.getByText('/api/settings', { exact: true }).first().click();
    await page.locator('#records-title').waitFor();
    await screenshot(page, 'api-docs');
    // The page needs nothing but itself and the document.
    const own = requests.filter((request) => request !== 'GET /favicon.ico');
    assert.deepEqual(own, ['GET /docs', 'GET /openapi.json']);
  } finally {
    await browser.close();
    await backend.stop();
  }
});
