// "✕ Abort" takes no press in its first 600 ms after it has taken the place of "⬇ Start Download":
// such a press is the second half of a double-click on Start. A journey that means to abort waits
// that long from when the button appeared (`shownAt`, a Date.now()).
export const ABORT_GRACE_MS = 600;

export async function pastAbortGrace(shownAt) {
  const left = shownAt + ABORT_GRACE_MS + 100 - Date.now();
  if (left > 0) await new Promise((resolve) => setTimeout(resolve, left));
}
