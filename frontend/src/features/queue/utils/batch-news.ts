import { saysStopped } from '@/features/queue/utils/batch-ending';
import { summariseBatch } from '@/features/queue/utils/batch-progress';
import type { CopyBatch } from '@/stores/app-store';
import { plural } from '@/utils/plural';

const STOP_NEWS = { now: 'Stopping the copy.', after_current: 'The copy will stop after this file.' };

// What a screen reader is told between two states of the batch: its start, a stop asked for,
// each file that failed, and its end with how it ended and the outcome. Never the percentages.
export function batchNews(before: CopyBatch, after: CopyBatch): string[] {
  const news: string[] = [];
  if (!before.running && after.running) news.push(`Copy started: ${plural(after.items.length, 'file')}.`);
  if (after.running && after.stopping && after.stopping !== before.stopping) news.push(STOP_NEWS[after.stopping]);
  for (const [id, entry] of Object.entries(after.progress)) {
    if (entry.status === 'error' && before.progress[id]?.status !== 'error') {
      const label = after.items.find((item) => item.id === id)?.label ?? 'A file';
      news.push(`${label} failed${entry.message ? `: ${entry.message}` : ''}.`);
    }
  }
  if (before.running && !after.running) {
    const { files, done, skipped, failed } = summariseBatch(after.items, after.progress);
    const figures = `${done} of ${plural(files, 'file')} copied, ${skipped} skipped, ${failed} failed.`;
    const ending = after.ending ?? { kind: 'complete' };
    if (ending.kind === 'complete') news.push(`Copy finished: ${figures}`);
    // A reason that says it stopped is not said twice: "Copy stopped on request."
    else if (ending.kind === 'stopped')
      news.push(
        saysStopped(ending.reason)
          ? `Copy ${ending.reason.toLowerCase()}. ${figures}`
          : `Copy stopped: ${ending.reason}. ${figures}`,
      );
    else news.push(`The copy stopped unexpectedly: ${ending.error}. ${figures}`);
  }
  return news;
}
