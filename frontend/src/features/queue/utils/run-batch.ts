import { watchActivity } from '@/features/queue/utils/activity-watch';
import { batchOutcome, notificationOf, settleProgress } from '@/features/queue/utils/batch-ending';
import { summariseBatch, trimSamples } from '@/features/queue/utils/batch-progress';
import { progressEntry, readEvents } from '@/features/queue/utils/event-stream';
import type { PlannedBatch } from '@/features/queue/utils/queue-request';
import { api } from '@/lib/api';
import { apiFailure, failureText } from '@/lib/api-client';
import { type BatchEnding, type CopyBatch, useAppStore } from '@/stores/app-store';
import type { QueueEvent } from '@/types/api';

// A batch that ran this long is told of on the desktop when it ends.
export const NOTIFY_AFTER_MS = 30_000;

// Leaving the page does not stop the copy under way, so the browser asks first.
function holdPage(event: BeforeUnloadEvent) {
  event.preventDefault();
  event.returnValue = '';
}

// The batch after one event. A stop this page asked for reaches the file under way as an "error"
// with the stop's message: that file was stopped, not failed.
function applyEvent(batch: CopyBatch, event: Exclude<QueueEvent, { type: 'complete' }>): Partial<CopyBatch> | null {
  const entry = progressEntry(event);
  if (entry === null) return null;
  const stopped = entry.status === 'error' && batch.stopping === 'now' && batch.current === event.id;
  const progress = { ...batch.progress, [event.id]: stopped ? { ...entry, status: 'stopped' as const } : entry };
  const now = Date.now();
  const bytes = summariseBatch(batch.items, progress).copiedBytes;
  const underWay = entry.status === 'copying' || entry.status === 'verifying';
  return {
    progress,
    samples: trimSamples([...batch.samples, { at: now, bytes }], now),
    current: underWay ? event.id : null,
  };
}

function notify(ending: BatchEnding, batch: CopyBatch) {
  if (typeof Notification === 'undefined' || Notification.permission !== 'granted') return;
  if (Date.now() - batch.startedAt < NOTIFY_AFTER_MS) return;
  const { title, body } = notificationOf(ending, batchOutcome(batch.items, batch.progress));
  try {
    new Notification(title, body === undefined ? undefined : { body });
  } catch (error) {
    // Some hosts expose the API but refuse page notifications.
    console.warn('Notification refused', error);
  }
}

// Runs a batch to its end, keeping its progress in the store rather than in the panel that started
// it, so that it survives a tab switch. Does nothing while another batch runs.
export async function runBatch({ request, sizes, source }: PlannedBatch) {
  const { batch, updateBatch } = useAppStore.getState();
  if (batch.running) return;
  const abort = new AbortController();
  const startedAt = Date.now();
  updateBatch({
    running: true,
    progress: {},
    abort,
    items: request.items.map(({ id, label }) => ({ id, label, size: sizes[id] ?? 0 })),
    samples: [{ at: startedAt, bytes: 0 }],
    startedAt,
    current: null,
    stopping: null,
    ending: null,
    source,
  });
  window.addEventListener('beforeunload', holdPage);
  let ending: BatchEnding | null = null;
  try {
    const response = await api.startQueue({ ...request, signal: abort.signal });
    if (!response.ok) throw await apiFailure('POST /queue/start', response);
    if (!response.body) throw new Error('the copy stream has no body');
    await readEvents(response.body, (event) => {
      if (event.type === 'complete') {
        ending = event.stopped ? { kind: 'stopped', reason: event.stopped } : { kind: 'complete' };
        return;
      }
      const update = applyEvent(useAppStore.getState().batch, event);
      if (update) updateBatch(update);
    });
    if (!ending) throw new Error('the connection closed before the batch was complete');
  } catch (error) {
    console.error('Download failed', error);
    const cause: unknown = abort.signal.aborted && abort.signal.reason !== undefined ? abort.signal.reason : error;
    ending ??= { kind: 'failed', error: failureText(cause) };
  } finally {
    window.removeEventListener('beforeunload', holdPage);
    const end: BatchEnding = ending ?? { kind: 'failed', error: 'unknown' };
    const { progress } = useAppStore.getState().batch;
    updateBatch({
      running: false,
      abort: null,
      current: null,
      stopping: null,
      ending: end,
      progress: settleProgress(progress, end),
    });
    useAppStore.getState().bumpDriveRevision();
    notify(end, useAppStore.getState().batch);
    void watchActivity();
  }
}

// Asks the backend to stop the batch and goes on reading until its "complete". When the backend
// cannot be asked, the page stops following the stream instead.
export async function stopBatch(when: 'now' | 'after_current') {
  const { batch, updateBatch } = useAppStore.getState();
  if (!batch.running) return;
  const { abort } = batch;
  // Set before asking: the stopped file's event may arrive before the answer does.
  updateBatch({ stopping: when });
  try {
    await api.stopQueue(when);
  } catch (error) {
    console.error('Stop failed', error);
    if (useAppStore.getState().batch.abort === abort) updateBatch({ stopping: null });
    if (when === 'now')
      abort?.abort(
        new Error(`the stop request failed (${failureText(error)}), so the page stopped following the copy`),
      );
  }
}
