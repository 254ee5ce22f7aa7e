import type { CopyItem, EpisodeRecord, MovieRecord } from '@/types/api';
import type { StorageConfig } from '@/types/settings';
import { seasonEpisodeCode } from '@/utils/format';

// The backend picks the Radarr or the Sonarr path mapping by these prefixes.
export const movieItemId = (movieId: number) => `movie-${movieId}`;
export const episodeItemId = (episodeId: number) => `ep-${episodeId}`;

// The last `depth` components of a server path, joined with "/": movie folder and file (2), or
// show folder, season folder and file (3). Windows separators count as separators too.
export function relativePath(filePath: string, depth: 2 | 3): string {
  return filePath.replaceAll('\\', '/').split('/').slice(-depth).join('/');
}

export const movieCopyItem = (movie: MovieRecord, storage: StorageConfig): CopyItem => ({
  id: movieItemId(movie.id),
  label: movie.title,
  src_path: movie.filePath,
  dest_dir: storage.movies_path,
  relative_path: relativePath(movie.filePath, 2),
  // A conversion is planned from it while the file cannot be read.
  ...(movie.media ? { media: movie.media } : {}),
});

export const episodeCopyItem = (seriesTitle: string, episode: EpisodeRecord, storage: StorageConfig): CopyItem => ({
  id: episodeItemId(episode.id),
  label: `${seriesTitle} ${seasonEpisodeCode(episode.seasonNumber, episode.episodeNumber)}`,
  src_path: episode.filePath,
  dest_dir: storage.tv_path,
  relative_path: relativePath(episode.filePath, 3),
  ...(episode.media ? { media: episode.media } : {}),
});
