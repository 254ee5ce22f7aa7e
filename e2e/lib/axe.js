// Runs axe-core in the page against WCAG 2.2 A and AA and fails on any serious or critical
// violation, naming each with the elements it found. Axe counts the check that a control's visible
// text lies within its name as experimental and leaves it out unless asked: it is asked for.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';

const source = await readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22a', 'wcag22aa'];

export async function expectAccessible(page, state) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ content: source });
  const violations = await page.evaluate(
    async (tags) =>
      (
        await window.axe.run(document, {
          runOnly: { type: 'tag', values: tags },
          rules: { 'label-content-name-mismatch': { enabled: true } },
        })
      ).violations,
    TAGS,
  );
  const grave = violations.filter(({ impact }) => impact === 'serious' || impact === 'critical');
  assert.deepEqual(
    grave.map(
      ({ id, impact, help, nodes }) =>
        `${impact} ${id}: ${help}\n    ${nodes.map((n) => `${n.target} ${n.failureSummary} ${n.html.slice(0, 700)}`).join('\n    ')}`,
    ),
    [],
    `axe in ${state}`,
  );
}
