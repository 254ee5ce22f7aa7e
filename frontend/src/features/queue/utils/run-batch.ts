import { summariseBatch, trimSamples } from '@/features/queue/utils/batch-progress';
import { progressEntry, readEvents } from '@/features/queue/utils/event-stream';
import type { PlannedBatch } from '@/features/queue/utils/queue-request';
import { api } from '@/lib/api';
import { useAppStore } from '@/stores/app-store';

// Runs a batch to its end, keeping its progress in the store rather than in the panel that started
// it, so that it survives a tab switch. Does nothing while another batch runs.
export async function runBatch({ request, sizes }: PlannedBatch) {
  const { batch, updateBatch } = useAppStore.getState();
  if (batch.running) return;
  const abort = new AbortController();
  updateBatch({
    running: true,
    progress: {},
    abort,
    items: request.items.map(({ id }) => ({ id, size: sizes[id] ?? 0 })),
    samples: [{ at: Date.now(), bytes: 0 }],
  });
  try {
    const response = await api.startQueue({ ...request, signal: abort.signal });
    if (!response.body) throw new Error('The copy stream has no body');
    await readEvents(response.body, (event) => {
      const entry = progressEntry(event);
      if (entry === null || event.id === undefined) return;
      const { items, progress: before, samples } = useAppStore.getState().batch;
      const progress = { ...before, [event.id]: entry };
      const now = Date.now();
      const bytes = summariseBatch(items, progress).copiedBytes;
      updateBatch({ progress, samples: trimSamples([...samples, { at: now, bytes }], now) });
    });
  } catch (error) {
    console.error('Download failed', error);
  } finally {
    updateBatch({ running: false, abort: null });
  }
}

// Cancels the request; the backend stops after the file under way, and every entry keeps its state.
export function abortBatch() {
  useAppStore.getState().batch.abort?.abort();
}
