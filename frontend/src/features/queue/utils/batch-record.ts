import { summariseBatch, trimSamples } from '@/features/queue/utils/batch-progress';
import { progressEntry } from '@/features/queue/utils/event-stream';
import type { BatchEnding, CopyBatch, ProgressEntry } from '@/stores/app-store';
import type { BatchEvent, BatchItemRecord, BatchRecord } from '@/types/api';

const percentOf = ({ copied_bytes, total_bytes }: BatchItemRecord) =>
  total_bytes > 0 ? Math.min(100, Math.round((copied_bytes * 100) / total_bytes)) : 0;

const withMessage = (entry: ProgressEntry, message: string | undefined): ProgressEntry =>
  message === undefined ? entry : { ...entry, message };

// What an item of the backend's record shows: nothing before it begins, as a stop that came
// before it began leaves it too (no bytes, no message).
export function entryOf(item: BatchItemRecord): ProgressEntry | null {
  switch (item.outcome) {
    case 'pending':
      return null;
    case 'copying':
      if (item.verifying) return { pct: 100, status: 'verifying' };
      return { pct: percentOf(item), status: item.converting ? 'converting' : 'copying' };
    case 'copied':
      return { pct: 100, status: 'done' };
    case 'skipped':
      return { pct: 100, status: 'skipped' };
    case 'failed':
      return withMessage({ pct: 0, status: 'error' }, item.message);
    case 'stopped':
      if (item.copied_bytes === 0 && item.message === undefined) return null;
      return withMessage({ pct: percentOf(item), status: 'stopped' }, item.message);
  }
}

export const endingOf = ({ state, stopped }: BatchRecord): BatchEnding | null =>
  state === 'running' ? null : { state, ...(stopped !== undefined && { reason: stopped }) };

// The batch as the record tells it, laid over `previous`, which keeps what the record does not
// hold (the speed's samples, the start by this page's clock, the selection) while it is the same
// batch. A stop asked for before this page heard which kind reads as "now".
export function batchOfRecord(record: BatchRecord, previous: CopyBatch, now: number): CopyBatch {
  const same = previous.id === record.id;
  const items = record.items.map(({ id, label, total_bytes, convert }) => ({
    id,
    label,
    size: total_bytes,
    ...(convert !== undefined && { convert }),
  }));
  const progress: Record<string, ProgressEntry> = {};
  for (const item of record.items) {
    const entry = entryOf(item);
    if (entry) progress[item.id] = entry;
  }
  const running = record.state === 'running';
  const bytes = summariseBatch(items, progress).copiedBytes;
  const started = Date.parse(record.started_at);
  return {
    id: record.id,
    seq: record.seq,
    running,
    items,
    progress,
    samples: running ? trimSamples([...(same ? previous.samples : []), { at: now, bytes }], now) : [],
    startedAt:
      same && previous.startedAt > 0 ? previous.startedAt : Math.min(Number.isNaN(started) ? now : started, now),
    current: record.items.find(({ outcome }) => outcome === 'copying')?.id ?? null,
    stopping: running && record.stop_requested ? (same && previous.stopping) || 'now' : null,
    ending: endingOf(record),
    left: record.counts.pending + record.counts.stopped,
    source: same ? previous.source : null,
  };
}

// The batch after one event of its stream, or null for one already applied. A stop asked for now
// reaches the file under way as an "error" with the stop's message: that file was stopped, not
// failed. "complete" changes nothing here: the record read after it tells how the batch ended.
export function applyEvent(batch: CopyBatch, event: BatchEvent, now: number): Partial<CopyBatch> | null {
  if (event.seq <= batch.seq) return null;
  if (event.type === 'stopping') return { seq: event.seq, stopping: event.when };
  let entry = progressEntry(event);
  if (entry === null || event.type === 'complete') return { seq: event.seq };
  // ffmpeg tells its pace only now and then: the progress between is still the conversion's.
  if (event.type === 'progress' && entry.status === 'copying' && batch.progress[event.id]?.status === 'converting')
    entry = { ...entry, status: 'converting' };
  const stopped = entry.status === 'error' && batch.stopping === 'now' && batch.current === event.id;
  const progress = { ...batch.progress, [event.id]: stopped ? { ...entry, status: 'stopped' as const } : entry };
  const bytes = summariseBatch(batch.items, progress).copiedBytes;
  const underWay = entry.status === 'copying' || entry.status === 'converting' || entry.status === 'verifying';
  return {
    seq: event.seq,
    progress,
    samples: trimSamples([...batch.samples, { at: now, bytes }], now),
    current: underWay ? event.id : null,
  };
}
