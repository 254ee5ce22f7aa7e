import { summariseBatch } from '@/features/queue/utils/batch-progress';
import type { CopyBatch, CopyQueue } from '@/stores/app-store';
import { episodeItemId, movieItemId } from '@/utils/copy-items';
import { seasonEpisodeCode } from '@/utils/format';

const plural = (count: number, word: string) => `${count} ${word}${count === 1 ? '' : 's'}`;

// An item's label as the queue shows it; the queue may have lost the entry meanwhile.
function itemLabel(id: string, queue: CopyQueue) {
  const movie = queue.movies.find((queued) => movieItemId(queued.id) === id);
  if (movie) return movie.title;
  for (const { seriesTitle, episodes } of queue.seasons) {
    const episode = episodes.find((queued) => episodeItemId(queued.id) === id);
    if (episode) return `${seriesTitle} ${seasonEpisodeCode(episode.seasonNumber, episode.episodeNumber)}`;
  }
  return 'A file';
}

// What a screen reader is told between two states of the batch: its start, each file that
// failed, and its end with the outcome. Never the percentages.
export function batchNews(before: CopyBatch, after: CopyBatch, queue: CopyQueue): string[] {
  const news: string[] = [];
  if (!before.running && after.running) news.push(`Copy started: ${plural(after.items.length, 'file')}.`);
  for (const [id, entry] of Object.entries(after.progress)) {
    if (entry.status === 'error' && before.progress[id]?.status !== 'error') {
      news.push(`${itemLabel(id, queue)} failed${entry.message ? `: ${entry.message}` : ''}.`);
    }
  }
  if (before.running && !after.running) {
    const { files, done, skipped, failed } = summariseBatch(after.items, after.progress);
    const whole = done + skipped + failed === files;
    news.push(
      `Copy ${whole ? 'finished' : 'stopped'}: ${done} of ${plural(files, 'file')} copied, ${skipped} skipped, ${failed} failed.`,
    );
  }
  return news;
}
