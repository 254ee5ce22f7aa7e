import { type CopyQueue, watchedEpisodeKey } from '@/stores/app-store';
import type { CopyItem, Quality, QueueRequest } from '@/types/api';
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
// season leaves out the episodes watched at the moment the batch is built. Written at `quality`,
// the panel's choice, else the saved default.
export function planBatch(
  queue: CopyQueue,
  storage: StorageConfig,
  watchedEpisodes: Set<string>,
  quality: Quality = storage.quality ?? 'original',
): PlannedBatch {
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
      quality,
    },
    sizes,
    source: queue,
  };
}

// The bytes the servers give for what the batch takes: an "unwatched only" season counts only the
// episodes not watched now.
export const plannedSize = ({ sizes }: PlannedBatch) => Object.values(sizes).reduce((sum, size) => sum + size, 0);

// Those bytes by destination folder, for the drive rows before the backend has answered.
export function plannedByDest({ request, sizes }: PlannedBatch): Record<string, number> {
  const bytes: Record<string, number> = {};
  for (const { id, dest_dir } of request.items) bytes[dest_dir] = (bytes[dest_dir] ?? 0) + (sizes[id] ?? 0);
  return bytes;
}

// The bytes each item writes as the backend found them, in place of the servers' figures: the
// batch's progress then counts up to what "to copy" says.
export const withFoundSizes = (planned: PlannedBatch, itemBytes: Record<string, number>): PlannedBatch => ({
  ...planned,
  sizes: { ...planned.sizes, ...itemBytes },
});
