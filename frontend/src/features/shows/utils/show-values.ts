import { watchedEpisodeKey } from '@/stores/app-store';
import type { EpisodeRecord, SeasonRecord, ShowRecord } from '@/types/api';
import { episodeItemId } from '@/utils/copy-items';
import { formatSize } from '@/utils/format';
import { plural } from '@/utils/plural';

export type ShowSortKey = 'title' | 'year' | 'size';

export interface ShowFilters {
  search: string;
  // The tag select's value: a tag id as text, or empty for all.
  tag: string;
  // Gigabytes as text, or empty for any size.
  minSize: string;
  // Leaves out the shows whose every episode is known to be on the drive.
  hideOnDrive?: boolean;
  // Per series, the ids of its episodes on the drive and how many episodes it has; a series not
  // in it has not been asked about and stays.
  onDrive?: Record<number, { present: number; total: number }>;
}

const COMPARE: Record<ShowSortKey, (a: ShowRecord, b: ShowRecord) => number> = {
  title: (a, b) => a.title.localeCompare(b.title),
  year: (a, b) => (b.year ?? 0) - (a.year ?? 0),
  size: (a, b) => (b.sizeOnDisk ?? 0) - (a.sizeOnDisk ?? 0),
};

// A stable sort of a copy; filtering the sorted list gives the same shows as sorting the filtered one.
export const sortShows = (shows: ShowRecord[], key: ShowSortKey) => shows.toSorted(COMPARE[key]);

const wholeOnDrive = (count: { present: number; total: number } | undefined) =>
  count !== undefined && count.total > 0 && count.present === count.total;

export function filterShows(
  sorted: ShowRecord[],
  { search, tag, minSize, hideOnDrive = false, onDrive = {} }: ShowFilters,
) {
  const needle = search.toLowerCase();
  const tagId = tag === '' ? null : Number(tag);
  const minBytes = minSize === '' ? null : Number(minSize) * 1e9;
  return sorted.filter(
    (show) =>
      !(hideOnDrive && wholeOnDrive(onDrive[show.id])) &&
      (needle === '' || show.title.toLowerCase().includes(needle)) &&
      (tagId === null || (show.tags ?? []).includes(tagId)) &&
      (minBytes === null || (show.sizeOnDisk ?? 0) >= minBytes),
  );
}

export const presentOnDrive = (episodes: EpisodeRecord[], marks: Record<string, boolean>) =>
  episodes.filter((episode) => marks[episodeItemId(episode.id)] === true).length;

// "On the drive" when every episode is there, "8 of 13 on the drive" when some are; null when none
// is (or the drive has not answered).
export function countText(present: number, total: number): string | null {
  if (present === 0) return null;
  return present === total ? 'On the drive' : `${present} of ${total} on the drive`;
}

export const driveText = (episodes: EpisodeRecord[], marks: Record<string, boolean>) =>
  countText(presentOnDrive(episodes, marks), episodes.length);

// In airing order within a season.
export const byEpisode = (episodes: EpisodeRecord[]) => episodes.toSorted((a, b) => a.episodeNumber - b.episodeNumber);

// What a season's row says it holds: the episodes its copy would take, and their size. Before the
// episodes arrive, Sonarr's count and size for the season.
export function seasonHolding(
  season: SeasonRecord,
  values: SeasonValues | null,
  taken: EpisodeRecord[],
  how: 'all' | 'unwatched' | 'picked',
): string {
  if (values === null) return `${plural(season.episodeFileCount, 'episode')} · ${formatSize(season.sizeOnDisk)}`;
  const size = formatSize(taken.reduce((sum, episode) => sum + episode.fileSizeBytes, 0));
  const total = values.episodes.length;
  if (how === 'all') return `${plural(total, 'episode')} · ${size}`;
  return `${taken.length} of ${total} ${how} · ${size}`;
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
