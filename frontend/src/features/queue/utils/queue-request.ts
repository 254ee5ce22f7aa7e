import { type CopyQueue, watchedEpisodeKey } from '@/stores/app-store';
import type { CopyItem, QueueRequest } from '@/types/records';
import type { StorageConfig } from '@/types/settings';
import { episodeCopyItem, movieCopyItem } from '@/utils/copy-items';

// A request for the backend, with the queued size of each item for the batch's overall figures.
export interface PlannedBatch {
  request: QueueRequest;
  sizes: Record<string, number>;
}

// Movies first, then the chosen seasons' episodes, each list in queue order. An "unwatched only"
// season leaves out the episodes watched at the moment the batch is built.
export function planBatch(queue: CopyQueue, storage: StorageConfig, watchedEpisodes: Set<string>): PlannedBatch {
  const items: CopyItem[] = [];
  const sizes: Record<string, number> = {};
  const add = (item: CopyItem, size: number) => {
    items.push(item);
    sizes[item.id] = size;
  };
  for (const movie of queue.movies) add(movieCopyItem(movie, storage), movie.fileSizeBytes);
  for (const { seriesTitle, tvdbId, unwatchedOnly, episodes } of queue.seasons) {
    for (const episode of episodes) {
      if (unwatchedOnly && watchedEpisodes.has(watchedEpisodeKey(tvdbId, episode.seasonNumber, episode.episodeNumber)))
        continue;
      add(episodeCopyItem(seriesTitle, episode, storage), episode.fileSizeBytes);
    }
  }
  return {
    request: {
      items,
      preserve_structure: storage.preserve_structure,
      skip_existing: storage.skip_existing,
      radarr_remote_prefix: storage.radarr_remote_prefix ?? '',
      radarr_local_prefix: storage.radarr_local_prefix ?? '',
      sonarr_remote_prefix: storage.sonarr_remote_prefix ?? '',
      sonarr_local_prefix: storage.sonarr_local_prefix ?? '',
      copy_subtitles: storage.copy_subtitles ?? false,
      verify_copies: storage.verify_copies ?? false,
    },
    sizes,
  };
}

// Every queued movie and every episode of every selection, "unwatched only" or not.
export function queuedSize({ movies, seasons }: CopyQueue): number {
  let total = 0;
  for (const movie of movies) total += movie.fileSizeBytes;
  for (const season of seasons) for (const episode of season.episodes) total += episode.fileSizeBytes;
  return total;
}
