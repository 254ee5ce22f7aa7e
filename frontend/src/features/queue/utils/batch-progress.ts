import type { BatchItem, CopyBatch, ProgressEntry } from '@/stores/app-store';

export interface BatchSummary {
  files: number;
  done: number;
  skipped: number;
  failed: number;
  // Bytes the batch copies: every item's queued size except skipped and failed ones.
  totalBytes: number;
  copiedBytes: number;
}

// Files done of all, and bytes copied of the bytes to copy, from the events so far and the queued
// sizes. An item under way counts its percentage of its size.
export function summariseBatch(
  items: Pick<BatchItem, 'id' | 'size'>[],
  progress: Record<string, ProgressEntry>,
): BatchSummary {
  const summary: BatchSummary = { files: items.length, done: 0, skipped: 0, failed: 0, totalBytes: 0, copiedBytes: 0 };
  for (const { id, size } of items) {
    const entry = progress[id];
    if (entry?.status === 'skipped') summary.skipped++;
    else if (entry?.status === 'error') summary.failed++;
    else {
      summary.totalBytes += size;
      if (entry?.status === 'done') {
        summary.done++;
        summary.copiedBytes += size;
        // A stopped file's unfinished copy was removed.
      } else if (entry && entry.status !== 'stopped') summary.copiedBytes += Math.round((size * entry.pct) / 100);
    }
  }
  return summary;
}

export const SPEED_WINDOW_MS = 5000;

type Sample = CopyBatch['samples'][number];

// Keeps the samples inside the window and the last one before it, the window's starting point.
export function trimSamples(samples: Sample[], now: number): Sample[] {
  let first = 0;
  while (first + 1 < samples.length && samples[first + 1].at <= now - SPEED_WINDOW_MS) first++;
  return samples.slice(first);
}

// Bytes per second over the last few seconds, measured up to `now` so that a stalled copy slows
// down; null until a second has passed.
export function smoothedSpeed(samples: Sample[], now: number): number | null {
  const window = trimSamples(samples, now);
  if (window.length === 0) return null;
  const span = now - window[0].at;
  if (span < 1000) return null;
  return ((window.at(-1)!.bytes - window[0].bytes) * 1000) / span;
}
