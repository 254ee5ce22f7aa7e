import type { EpisodeRecord, ShowRecord } from '@/types/api';

export const showRecord = (id: number, title: string, extra: Partial<ShowRecord> = {}): ShowRecord => ({
  id,
  title,
  year: 2000,
  tvdbId: 900 + id,
  genres: [],
  network: 'HBO',
  sizeOnDisk: 0,
  posterUrl: null,
  tags: [],
  runtimeMinutes: 0,
  seasons: [],
  ...extra,
});

// An episode of series 1 with its file under /tv/Show/Season N.
export const episodeRecord = (
  id: number,
  seasonNumber: number,
  episodeNumber: number,
  runtimeMinutes = 30,
): EpisodeRecord => ({
  id,
  seriesId: 1,
  seasonNumber,
  episodeNumber,
  title: `Episode ${episodeNumber}`,
  runtimeMinutes,
  filePath: `/tv/Show/Season ${seasonNumber}/e${episodeNumber}.mkv`,
  fileSizeBytes: 1,
});
