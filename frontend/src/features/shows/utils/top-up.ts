import { isWatched } from '@/features/shows/utils/show-values';
import type { SeasonSelection } from '@/stores/app-store';
import type { EpisodeRecord, ShowRecord } from '@/types/api';
import type { StorageConfig } from '@/types/settings';
import { episodeItemId, relativePath } from '@/utils/copy-items';

const byAiring = (a: EpisodeRecord, b: EpisodeRecord) =>
  a.seasonNumber - b.seasonNumber || a.episodeNumber - b.episodeNumber;

// The next `count` unwatched episodes with a file, across seasons in order (specials left out),
// less those already on the drive, as one queue selection per season. Every episode picked is
// unwatched, so each selection is "unwatched only": the season's switch stays as the pick is.
export function nextUnwatched(
  show: ShowRecord,
  episodes: EpisodeRecord[],
  watchedEpisodes: Set<string>,
  count: number,
  onDrive: Record<string, boolean> = {},
): SeasonSelection[] {
  const next = episodes
    .filter((episode) => episode.seasonNumber > 0 && episode.filePath && !isWatched(show, episode, watchedEpisodes))
    .toSorted(byAiring)
    .slice(0, Math.max(0, count))
    .filter((episode) => onDrive[episodeItemId(episode.id)] !== true);
  const selections: SeasonSelection[] = [];
  for (const episode of next) {
    let selection = selections.at(-1);
    if (selection?.seasonNumber !== episode.seasonNumber) {
      selection = {
        seriesId: show.id,
        seriesTitle: show.title,
        tvdbId: show.tvdbId,
        seasonNumber: episode.seasonNumber,
        unwatchedOnly: true,
        episodes: [],
      };
      selections.push(selection);
    }
    selection.episodes.push(episode);
  }
  return selections;
}

// Where an episode's copy lies below the TV folder, as the copy builds it.
export function pathBelowTvFolder(episode: EpisodeRecord, storage: StorageConfig): string {
  const tail = relativePath(episode.filePath, 3);
  return storage.preserve_structure === false ? tail.split('/').at(-1)! : tail;
}

// Episodes Plex counts as watched whose copies are on the drive, in airing order.
export function watchedOnDrive(
  show: ShowRecord,
  episodes: EpisodeRecord[],
  watchedEpisodes: Set<string>,
  onDrive: Record<string, boolean>,
): EpisodeRecord[] {
  return episodes
    .filter((episode) => onDrive[episodeItemId(episode.id)] === true && isWatched(show, episode, watchedEpisodes))
    .toSorted(byAiring);
}
