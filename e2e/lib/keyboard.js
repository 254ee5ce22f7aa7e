// Moving through the page with keys alone, checking at each step where the focus is and that it
// shows its 2 px ring.
import assert from 'node:assert/strict';

// The focused element as a screen reader names it (a control by its label), and whether it shows
// its ring.
export const focused = (page) =>
  page.evaluate(() => {
    const element = document.activeElement;
    const style = getComputedStyle(element);
    return {
      name: element.getAttribute('aria-label') ?? (element.labels?.[0] ?? element).textContent.trim(),
      ring: element.matches(':focus-visible') && style.outlineStyle === 'solid' && style.outlineWidth === '2px',
      body: element === document.body,
    };
  });

const matches = (name, wanted) => (wanted instanceof RegExp ? wanted.test(name) : name === wanted);

// Presses `key` and checks that the focus lands on something named `name` (a text or a pattern)
// that shows its ring.
export async function press(page, key, name) {
  await page.keyboard.press(key);
  // The focus may follow a render that waits for the typed search.
  const wanted = name instanceof RegExp ? { source: name.source, flags: name.flags } : { text: name };
  await page
    .waitForFunction(
      ({ source, flags, text }) => {
        const element = document.activeElement;
        const now = element.getAttribute('aria-label') ?? element.textContent.trim();
        return text === undefined ? new RegExp(source, flags).test(now) : now === text;
      },
      wanted,
      { timeout: 2000 },
    )
    .catch(() => {});
  const now = await focused(page);
  assert.ok(!now.body, `after ${key} the focus is on the page body`);
  assert.ok(matches(now.name, name), `after ${key} the focus is on "${now.name}", not ${name}`);
  assert.ok(now.ring, `after ${key} "${now.name}" shows no focus ring`);
}

// Presses Tab (or `key`) until the focus is on `name`, each stop on the way showing its ring.
export async function tabTo(page, name, key = 'Tab') {
  for (let stop = 0; stop < 40; stop++) {
    await page.keyboard.press(key);
    const now = await focused(page);
    assert.ok(!now.body && now.ring, `stop "${now.name}" shows no focus ring`);
    if (matches(now.name, name)) return;
  }
  assert.fail(`${key} never reached ${name}`);
}

// The page's polite live region for copies.
export const copyNews = (page) => page.getByTestId('copy-news');
