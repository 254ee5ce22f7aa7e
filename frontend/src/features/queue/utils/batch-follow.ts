import { batchOutcome, notificationOf } from '@/features/queue/utils/batch-ending';
import { applyEvent, batchOfRecord } from '@/features/queue/utils/batch-record';
import { readEvents } from '@/features/queue/utils/event-stream';
import type { PlannedBatch } from '@/features/queue/utils/queue-request';
import { api } from '@/lib/api';
import { ApiError, apiFailure, failureText } from '@/lib/api-client';
import { type CopyBatch, IDLE_BATCH, useAppStore } from '@/stores/app-store';
import type { BatchEvent, BatchRecord, StopWhen } from '@/types/api';

// While no batch runs, the backend is asked this often whether one has begun (from another window).
export const IDLE_POLL_MS = 1500;
// After a batch, the copies still being written are asked for this often until none are left.
export const ACTIVITY_POLL_MS = 1000;
// The waits after a stream that broke off or a backend that did not answer, one more each time.
export const RETRY_MS = [250, 500, 1000, 2000, 4000];
// A batch that ran this long is told of on the desktop when it ends.
export const NOTIFY_AFTER_MS = 30_000;

// The page's one follower of the backend's batch: woken when this page has started or resumed one,
// so that it follows at once rather than at its next look.
let wake: (() => void) | null = null;
let woken = false;

function rouse() {
  woken = true;
  wake?.();
}

// Waits `ms`, or until woken or stopped; answers whether it was woken.
function pause(ms: number, signal: AbortSignal) {
  return new Promise<boolean>((resolve) => {
    if (woken || signal.aborted) {
      resolve(woken);
      woken = false;
      return;
    }
    const done = () => {
      clearTimeout(timer);
      signal.removeEventListener('abort', done);
      wake = null;
      resolve(woken);
      woken = false;
    };
    const timer = setTimeout(done, ms);
    signal.addEventListener('abort', done);
    wake = done;
  });
}

// Waits `ms`, or until stopped.
const sleep = (ms: number, signal: AbortSignal) =>
  new Promise<void>((resolve) => {
    const timer = setTimeout(resolve, ms);
    signal.addEventListener('abort', () => (clearTimeout(timer), resolve()), { once: true });
  });

const retryWait = (tries: number) => RETRY_MS[Math.min(tries, RETRY_MS.length) - 1];

// The record of the batch running or last run (without its items when `items` is false); null
// before any.
async function readRecord(signal: AbortSignal, items = true): Promise<BatchRecord | null> {
  try {
    return await api.getBatch(signal, items);
  } catch (error) {
    if (error instanceof ApiError && error.status === 404) return null;
    throw error;
  }
}

// Whether a glance at the record (without its items) finds the ended batch, or none, that the
// page shows already.
function unchanged(glance: BatchRecord | null) {
  const { batch } = useAppStore.getState();
  if (glance === null) return batch.id === null && !batch.running;
  return glance.state !== 'running' && !batch.running && glance.id === batch.id && glance.seq === batch.seq;
}

// The backend has answered: what was said of its silence goes.
function answered() {
  if (useAppStore.getState().batchTrouble !== null) useAppStore.setState({ batchTrouble: null });
}

// Follows the backend's batch for as long as the page lives (until the answer is called): reads
// its record, follows its events to their end, reads the record again for how it ended, and looks
// now and then for a batch begun elsewhere. A stream that breaks off, or a 410 (the batch is no
// longer the one asked for, or its events no longer kept), is followed again from the record's
// number after a short wait; a backend that does not answer is said so and asked again.
export function followBatch(): () => void {
  const controller = new AbortController();
  void follow(controller.signal);
  return () => controller.abort();
}

async function follow(signal: AbortSignal) {
  let tries = 0;
  // While nothing new is expected, the record is glanced at without its items first.
  let idle = false;
  while (!signal.aborted) {
    let record: BatchRecord | null;
    try {
      if (idle) {
        const glance = await readRecord(signal, false);
        answered();
        if (unchanged(glance)) {
          idle = !(await pause(IDLE_POLL_MS, signal));
          continue;
        }
      }
      idle = false;
      record = await readRecord(signal);
      answered();
    } catch (error) {
      if (signal.aborted) return;
      tries++;
      const trouble =
        error instanceof ApiError
          ? `The batch could not be read (${failureText(error)}); trying again`
          : `The backend does not answer (${failureText(error)}); trying again`;
      useAppStore.setState({ batchTrouble: trouble });
      await pause(retryWait(tries), signal);
      continue;
    }
    const shown = show(record, signal);
    if (!useAppStore.getState().batchRead) useAppStore.setState({ batchRead: true });
    if (!shown || record?.state !== 'running') {
      tries = 0;
      idle = shown && !(await pause(IDLE_POLL_MS, signal));
      continue;
    }
    const heard = await followEvents(record.id, signal);
    if (heard === 'complete') {
      tries = 0;
      continue;
    }
    tries = heard === 'events' ? 1 : tries + 1;
    await pause(retryWait(tries), signal);
  }
}

// Reads the batch's events from the last one applied; says whether the stream reached "complete",
// brought events and broke off, or brought none.
async function followEvents(id: number, signal: AbortSignal): Promise<'complete' | 'events' | 'none'> {
  let heard: 'complete' | 'events' | 'none' = 'none';
  try {
    const response = await api.batchEvents(useAppStore.getState().batch.seq, id, signal);
    if (response.status === 410) return 'none';
    if (!response.ok) throw await apiFailure(`GET /queue/events`, response);
    if (!response.body) throw new Error('the event stream has no body');
    await readEvents<BatchEvent>(response.body, (event) => {
      const { batch, updateBatch } = useAppStore.getState();
      if (batch.id !== id) return;
      const update = applyEvent(batch, event, Date.now());
      if (update) updateBatch(update);
      heard = event.type === 'complete' ? 'complete' : 'events';
    });
  } catch (error) {
    if (!signal.aborted) console.warn('The batch events broke off', error);
  }
  return heard;
}

// Puts the record into the store; false when it is older than what this page knows (a start of
// this page not yet answered, a record read before it), which waits for the next look.
function show(record: BatchRecord | null, signal: AbortSignal): boolean {
  const { batch, updateBatch, dismissed } = useAppStore.getState();
  if (batch.running && (batch.id === null || (record !== null && record.id < batch.id))) return false;
  if (record === null) {
    if (batch.id !== null) updateBatch(IDLE_BATCH);
    return true;
  }
  const ended = record.state !== 'running';
  // An ended batch already shown, or dismissed, as it stands.
  if (ended && !batch.running && batch.id === record.id && batch.seq === record.seq) return true;
  const next = batchOfRecord(record, batch, Date.now());
  const hidden = ended && dismissed?.id === record.id && dismissed.seq === record.seq;
  updateBatch(hidden ? { ...IDLE_BATCH, id: record.id, seq: record.seq } : next);
  if (!ended) return true;
  if (batch.running && batch.id === record.id) {
    useAppStore.getState().bumpDriveRevision();
    notify(next);
  }
  void watchActivity(signal);
  return true;
}

let watching = false;

// Asks the backend which copies it is still writing, and again every second while there are any:
// the drive may go once none are. One watch at a time.
async function watchActivity(signal: AbortSignal) {
  if (watching) return;
  watching = true;
  const { setActivity } = useAppStore.getState();
  setActivity(null);
  try {
    for (;;) {
      const { copying } = await api.getActivity();
      if (signal.aborted) return;
      setActivity(copying);
      if (copying.length === 0) return;
      await sleep(ACTIVITY_POLL_MS, signal);
      if (signal.aborted) return;
    }
  } catch {
    setActivity(null);
  } finally {
    watching = false;
  }
}

// Told once per batch on the desktop, whichever of its windows hears of the end first: the tag
// lets the system keep one.
function notify(batch: CopyBatch) {
  if (typeof Notification === 'undefined' || Notification.permission !== 'granted' || batch.ending === null) return;
  if (Date.now() - batch.startedAt < NOTIFY_AFTER_MS) return;
  const { title, body } = notificationOf(batch.ending, batchOutcome(batch.items, batch.progress));
  try {
    new Notification(title, { tag: `wayfold-batch-${batch.id}`, ...(body !== undefined && { body }) });
  } catch (error) {
    // Some hosts expose the API but refuse page notifications.
    console.warn('Notification refused', error);
  }
}

// Asks the backend to run a batch of `planned`, shown at once as under way; the follower then
// shows the backend's record of it. A refused start says why, and the panel shows what the backend
// holds (the batch another window runs, say).
export async function startBatch({ request, sizes, source }: PlannedBatch) {
  const { batch, updateBatch } = useAppStore.getState();
  if (batch.running) return;
  const startedAt = Date.now();
  updateBatch({
    ...IDLE_BATCH,
    running: true,
    items: request.items.map(({ id, label }) => ({ id, label, size: sizes[id] ?? 0 })),
    samples: [{ at: startedAt, bytes: 0 }],
    startedAt,
    source,
  });
  useAppStore.setState({ batchNotice: null });
  try {
    const { id } = await api.startBatch(request);
    updateBatch({ id });
  } catch (error) {
    console.error('The batch did not start', error);
    useAppStore.setState({ batchNotice: `The batch did not start: ${failureText(error)}` });
    updateBatch(IDLE_BATCH);
  }
  rouse();
}

// Asks the backend to stop the batch; every page following it hears of the stop by its events.
export async function stopBatch(when: StopWhen) {
  const { batch, updateBatch } = useAppStore.getState();
  if (!batch.running) return;
  // Set before asking: the stopped file's event may arrive before the answer does.
  updateBatch({ stopping: when });
  try {
    await api.stopQueue(when);
  } catch (error) {
    console.error('Stop failed', error);
    if (useAppStore.getState().batch.stopping === when) updateBatch({ stopping: null });
    useAppStore.setState({ batchNotice: `The stop was not taken: ${failureText(error)}` });
  }
}

// Asks the backend to copy what the last batch left, as the same batch.
export async function resumeBatch() {
  if (useAppStore.getState().batch.running) return;
  useAppStore.setState({ batchNotice: null, dismissed: null });
  try {
    await api.resumeBatch();
  } catch (error) {
    console.error('Resume failed', error);
    useAppStore.setState({ batchNotice: `The batch did not resume: ${failureText(error)}` });
  }
  rouse();
}
