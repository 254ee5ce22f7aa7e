import type { CopyQueue, ProgressEntry } from '@/stores/app-store';
import { episodeItemId, movieItemId } from '@/utils/copy-items';

// The failed items of a batch as a queue of their own, taken from the selection the batch was
// built from (or, for a batch another window started, the selection of now). A season keeps only its failed episodes and copies all of them ("unwatched only"
// off), so that an episode watched since cannot drop out of the retry.
export function retryQueue(source: CopyQueue, progress: Record<string, ProgressEntry>): CopyQueue {
  const failed = (id: string) => progress[id]?.status === 'error';
  return {
    movies: source.movies.filter((movie) => failed(movieItemId(movie.id))),
    seasons: source.seasons.flatMap((selection) => {
      const episodes = selection.episodes.filter((episode) => failed(episodeItemId(episode.id)));
      return episodes.length > 0 ? [{ ...selection, unwatchedOnly: false, episodes }] : [];
    }),
  };
}
