import { saysStopped } from '@/features/queue/utils/batch-ending';
import { summariseBatch } from '@/features/queue/utils/batch-progress';
import type { CopyBatch } from '@/stores/app-store';
import { plural } from '@/utils/plural';

const STOP_NEWS = { now: 'Stopping the copy.', after_current: 'The copy will stop after this file.' };

// How a batch that is now running began, for this page: started here, resumed, or found under way.
function beginning(before: CopyBatch, after: CopyBatch) {
  if (after.id !== null && before.id === after.id) return 'Copy resumed';
  return after.id !== null ? 'Copy under way' : 'Copy started';
}

// What a screen reader is told between two states of the batch: its start, a stop asked for,
// each file that failed, and its end with how it ended and the outcome. Never the percentages.
export function batchNews(before: CopyBatch, after: CopyBatch): string[] {
  const news: string[] = [];
  if (!before.running && after.running)
    news.push(`${beginning(before, after)}: ${plural(after.items.length, 'file')}.`);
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
    const { state, reason } = after.ending ?? { state: 'done' };
    if (state === 'done') news.push(`Copy finished: ${figures}`);
    else if (reason === undefined) news.push(`Copy ${state === 'interrupted' ? 'interrupted' : 'stopped'}. ${figures}`);
    else if (state === 'interrupted') news.push(`Copy interrupted: ${reason}. ${figures}`);
    // A reason that says it stopped is not said twice: "Copy stopped on request."
    else
      news.push(
        saysStopped(reason) ? `Copy ${reason.toLowerCase()}. ${figures}` : `Copy stopped: ${reason}. ${figures}`,
      );
  }
  return news;
}
