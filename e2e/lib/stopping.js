// Stopping a batch from the page, as a journey does it while the copy is held (drives.js).
import { holdMidFile } from './drives.js';

// "✕ Abort" takes no press in its first 600 ms after it has taken the place of "⬇ Start Download":
// such a press is the second half of a double-click on Start. A journey that means to abort waits
// that long from when the button appeared (`shownAt`, from stopControlsShown).
export const ABORT_GRACE_MS = 600;

// Waits for the stop controls that a press on Start brings, and answers when they were seen: call
// it right after that press. Their grace counts from the batch's start in the page, which a busy
// machine may reach well after the press; once they are seen here, it has begun.
export async function stopControlsShown(page) {
  await page.getByRole('button', { name: '✕ Abort', exact: true }).waitFor();
  return Date.now();
}

// Presses `start` (a locator) with `drive`, the source of the batch's first copy, watched so that
// the copy is held mid-file (holdMidFile); answers when the stop controls appeared.
export async function startHeld(page, start, backend, drive) {
  const held = holdMidFile(backend, drive);
  await start.click();
  const shownAt = await stopControlsShown(page);
  await held;
  return shownAt;
}

export async function pastAbortGrace(shownAt) {
  const left = shownAt + ABORT_GRACE_MS + 100 - Date.now();
  if (left > 0) await new Promise((resolve) => setTimeout(resolve, left));
}

// Presses `control` (a locator, or a function that presses) and waits until the backend has
// answered the stop it sends: only then may a held copy go on, or it could end before the stop
// reaches it.
export async function pressStop(page, control) {
  const answered = page
    .waitForResponse((response) => new URL(response.url()).pathname === '/api/queue/stop', { timeout: 10_000 })
    .catch(() => null);
  await (typeof control === 'function' ? control() : control.click());
  const answer = await answered;
  if (!answer) throw new Error('POST /api/queue/stop got no answer within 10 s');
  if (!answer.ok()) throw new Error(`POST /api/queue/stop answered ${answer.status()}`);
}
