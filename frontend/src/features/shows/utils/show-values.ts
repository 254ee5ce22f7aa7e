import { watchedEpisodeKey } from '@/stores/app-store';
import type { EpisodeRecord, QueueRequest, ShowRecord } from '@/types/api';
import type { StorageConfig } from '@/types/settings';
import { episodeItemId, relativePath } from '@/utils/copy-items';
import { seasonEpisodeCode } from '@/utils/format';

export type ShowSortKey = 'title' | 'year' | 'size';

export interface ShowFilters {
  search: string;
  // The tag select's value: a tag id as text, or empty for all.
  tag: string;
  // Gigabytes as text, or empty for any size.
  minSize: string;
}

const COMPARE: Record<ShowSortKey, (a: ShowRecord, b: ShowRecord) => number> = {
  title: (a, b) => a.title.localeCompare(b.title),
  year: (a, b) => (b.year ?? 0) - (a.year ?? 0),
  size: (a, b) => (b.sizeOnDisk ?? 0) - (a.sizeOnDisk ?? 0),
};

// A stable sort of a copy; filtering the sorted list gives the same shows as sorting the filtered one.
export const sortShows = (shows: ShowRecord[], key: ShowSortKey) => shows.toSorted(COMPARE[key]);

export function filterShows(sorted: ShowRecord[], { search, tag, minSize }: ShowFilters) {
  const needle = search.toLowerCase();
  const tagId = tag === '' ? null : Number(tag);
  const minBytes = minSize === '' ? null : Number(minSize) * 1e9;
  return sorted.filter(
    (show) =>
      (needle === '' || show.title.toLowerCase().includes(needle)) &&
      (tagId === null || (show.tags ?? []).includes(tagId)) &&
      (minBytes === null || (show.sizeOnDisk ?? 0) >= minBytes),
  );
}

export type DiskStatus = 'full' | 'partial' | null;

export function diskStatus(episodes: EpisodeRecord[], marks: Record<string, boolean>): DiskStatus {
  let present = 0;
  for (const episode of episodes) if (marks[episodeItemId(episode.id)] === true) present += 1;
  if (present === 0) return null;
  return present === episodes.length ? 'full' : 'partial';
}

const runtimeOf = (episodes: EpisodeRecord[]) =>
  episodes.reduce((sum, episode) => sum + (episode.runtimeMinutes ?? 0), 0);

// The real running time once episodes are loaded, an estimate from the file counts before.
export function showRuntime(show: ShowRecord, episodes: EpisodeRecord[] | undefined): number {
  if (episodes) return runtimeOf(episodes);
  return show.seasons.reduce((sum, season) => sum + season.episodeFileCount * (show.runtimeMinutes ?? 0), 0);
}

export interface SeasonValues {
  episodes: EpisodeRecord[];
  watched: number;
  unwatched: number;
  watchedShare: number;
  runtime: number;
}

export function seasonValues(
  show: ShowRecord,
  seasonNumber: number,
  episodeFileCount: number,
  loaded: EpisodeRecord[] | undefined,
  watchedEpisodes: Set<string>,
): SeasonValues {
  const episodes = (loaded ?? []).filter((episode) => episode.seasonNumber === seasonNumber);
  const watched = episodes.filter((episode) => isWatched(show, episode, watchedEpisodes)).length;
  return {
    episodes,
    watched,
    unwatched: episodes.length - watched,
    watchedShare: episodes.length === 0 ? 0 : (watched / episodes.length) * 100,
    runtime: loaded ? runtimeOf(episodes) : episodeFileCount * (show.runtimeMinutes ?? 0),
  };
}

export const isWatched = (show: ShowRecord, episode: EpisodeRecord, watchedEpisodes: Set<string>) =>
  watchedEpisodes.has(watchedEpisodeKey(show.tvdbId, episode.seasonNumber, episode.episodeNumber));

// Asks which of the show's episodes already lie in the TV folder; never copies anything.
export function episodeCheckRequest(episodes: EpisodeRecord[], storage: StorageConfig): QueueRequest {
  return {
    items: episodes.map((episode) => ({
      id: episodeItemId(episode.id),
      label: seasonEpisodeCode(episode.seasonNumber, episode.episodeNumber),
      src_path: episode.filePath,
      dest_dir: storage.tv_path,
      relative_path: relativePath(episode.filePath, 3),
    })),
    preserve_structure: storage.preserve_structure ?? true,
    skip_existing: true,
    radarr_remote_prefix: '',
    radarr_local_prefix: '',
    sonarr_remote_prefix: storage.sonarr_remote_prefix ?? '',
    sonarr_local_prefix: storage.sonarr_local_prefix ?? '',
  };
}
