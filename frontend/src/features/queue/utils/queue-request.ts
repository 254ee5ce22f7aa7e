import { type CopyQueue, watchedEpisodeKey } from '@/stores/app-store';
import type { CopyItem, QueueRequest } from '@/types/api';
import type { StorageConfig } from '@/types/settings';
import { episodeCopyItem, movieCopyItem } from '@/utils/copy-items';

// A request for the backend, with the queued size of each item for the batch's overall figures
// and the selection it was built from.
export interface PlannedBatch {
  request: QueueRequest;
  sizes: Record<string, number>;
  source: CopyQueue;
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
    source: queue,
  };
}

// Every queued movie and every episode of every selection, "unwatched only" or not.
export function queuedSize({ movies, seasons }: CopyQueue): number {
  let total = 0;
  for (const movie of movies) total += movie.fileSizeBytes;
  for (const season of seasons) for (const episode of season.episodes) total += episode.fileSizeBytes;
  return total;
}

// The queued bytes by destination folder: movies to the movies folder, every episode to the TV folder.
export function queuedByDest({ movies, seasons }: CopyQueue, storage: StorageConfig): Record<string, number> {
  const bytes: Record<string, number> = {};
  const add = (path: string, size: number) => (bytes[path] = (bytes[path] ?? 0) + size);
  for (const movie of movies) add(storage.movies_path, movie.fileSizeBytes);
  for (const season of seasons) for (const episode of season.episodes) add(storage.tv_path, episode.fileSizeBytes);
  return bytes;
}
