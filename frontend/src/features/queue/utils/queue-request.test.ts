import { describe, expect, it } from 'vitest';

import { DEFAULT_SETTINGS } from '@/config/default-settings.gen';
import { planBatch, plannedByDest, plannedSize, withFoundSizes } from '@/features/queue/utils/queue-request';
import type { CopyQueue, SeasonSelection } from '@/stores/app-store';
import type { EpisodeRecord, MovieRecord } from '@/types/api';
import type { StorageConfig } from '@/types/settings';

const movie = (id: number, size = 1e9): MovieRecord => ({
  id,
  title: `Movie ${id}`,
  year: 2000,
  tmdbId: id,
  genres: [],
  tags: [],
  filePath: `/data/movies/Movie ${id}/m${id}.mkv`,
  fileSizeBytes: size,
  quality: '',
  posterUrl: null,
});

const episode = (id: number, seasonNumber: number, episodeNumber: number, size = 5e8): EpisodeRecord => ({
  id,
  seriesId: 9,
  seasonNumber,
  episodeNumber,
  title: `Episode ${episodeNumber}`,
  runtimeMinutes: 45,
  filePath: `\\\\nas\\tv\\Show\\Season ${seasonNumber}\\e${episodeNumber}.mkv`,
  fileSizeBytes: size,
});

const season = (seasonNumber: number, unwatchedOnly: boolean, episodes: EpisodeRecord[]): SeasonSelection => ({
  seriesId: 9,
  seriesTitle: 'Show',
  tvdbId: 81189,
  seasonNumber,
  unwatchedOnly,
  episodes,
});

const storage: StorageConfig = {
  ...DEFAULT_SETTINGS.storage,
  movies_path: 'E:\\Movies',
  tv_path: 'E:\\TV',
  skip_existing: false,
  radarr_remote_prefix: '/data/movies',
  radarr_local_prefix: '/mnt/movies',
};

const watched = new Set(['81189-1-2', '81189-2-1']);

describe('planBatch', () => {
  it.each<[string, CopyQueue, string[]]>([
    ['an empty queue', { movies: [], seasons: [] }, []],
    ['movies in queue order', { movies: [movie(3), movie(1)], seasons: [] }, ['movie-3', 'movie-1']],
    [
      'movies first, then each season in queue order, episodes in stored order',
      {
        movies: [movie(1)],
        seasons: [season(2, false, [episode(22, 2, 2), episode(21, 2, 1)]), season(1, false, [episode(11, 1, 1)])],
      },
      ['movie-1', 'ep-22', 'ep-21', 'ep-11'],
    ],
    [
      '"unwatched only" drops the watched episodes by series, season and episode number',
      { movies: [], seasons: [season(1, true, [episode(11, 1, 1), episode(12, 1, 2), episode(13, 1, 3)])] },
      ['ep-11', 'ep-13'],
    ],
    [
      'a season whose episodes are all watched adds nothing',
      { movies: [], seasons: [season(2, true, [episode(21, 2, 1)])] },
      [],
    ],
    [
      'without "unwatched only" watched episodes stay',
      { movies: [], seasons: [season(2, false, [episode(21, 2, 1)])] },
      ['ep-21'],
    ],
  ])('%s', (_case, queue, ids) => {
    expect(planBatch(queue, storage, watched).request.items.map(({ id }) => id)).toEqual(ids);
  });

  it('fills the items and the settings fields, missing prefixes as empty text, and keeps each size', () => {
    const olderStorage: Partial<StorageConfig> = { ...storage };
    delete olderStorage.sonarr_remote_prefix;
    delete olderStorage.copy_subtitles;
    const queue = { movies: [movie(1, 4e9)], seasons: [season(1, false, [episode(11, 1, 1, 7e8)])] };
    const { request, sizes } = planBatch(queue, olderStorage as StorageConfig, watched);
    expect(request).toEqual({
      items: [
        {
          id: 'movie-1',
          label: 'Movie 1',
          src_path: '/data/movies/Movie 1/m1.mkv',
          dest_dir: 'E:\\Movies',
          relative_path: 'Movie 1/m1.mkv',
        },
        {
          id: 'ep-11',
          label: 'Show S01E01',
          src_path: '\\\\nas\\tv\\Show\\Season 1\\e1.mkv',
          dest_dir: 'E:\\TV',
          relative_path: 'Show/Season 1/e1.mkv',
        },
      ],
      preserve_structure: true,
      skip_existing: false,
      radarr_remote_prefix: '/data/movies',
      radarr_local_prefix: '/mnt/movies',
      sonarr_remote_prefix: '',
      sonarr_local_prefix: '',
      copy_subtitles: false,
      verify_copies: false,
      quality: 'original',
    });
    expect(sizes).toEqual({ 'movie-1': 4e9, 'ep-11': 7e8 });
  });

  it.each<[string, Partial<StorageConfig>, Parameters<typeof planBatch>[3], string]>([
    ['the saved default', { quality: '720p' }, undefined, '720p'],
    ["the panel's choice over the saved default", { quality: '720p' }, 'original', 'original'],
    ['a file saved before the setting was', { quality: undefined }, undefined, 'original'],
  ])('asks for %s as the quality', (_case, saved, chosen, sent) => {
    const queue = { movies: [movie(1)], seasons: [] };
    expect(planBatch(queue, { ...storage, ...saved } as StorageConfig, watched, chosen).request.quality).toBe(sent);
  });
});

describe('the planned figures', () => {
  const storage: StorageConfig = { ...DEFAULT_SETTINGS.storage, movies_path: '/m', tv_path: '/tv' };
  // S02E01 is watched: an "unwatched only" season leaves it out of every figure.
  const watched = new Set(['81189-2-1']);
  const queue: CopyQueue = {
    movies: [movie(1, 4e9)],
    seasons: [
      season(2, true, [episode(21, 2, 1, 1e9), episode(22, 2, 2, 2e9)]),
      season(3, false, [episode(31, 3, 1, 3e8)]),
    ],
  };

  it.each([
    ['as picked', queue, 4e9 + 2e9 + 3e8, { '/m': 4e9, '/tv': 2e9 + 3e8 }],
    ['a season of watched episodes only', { movies: [], seasons: [season(2, true, [episode(21, 2, 1, 1e9)])] }, 0, {}],
    ['nothing', { movies: [], seasons: [] }, 0, {}],
  ])('%s', (_, picked, size, byDest) => {
    const planned = planBatch(picked, storage, watched);
    expect(plannedSize(planned)).toBe(size);
    expect(plannedByDest(planned)).toEqual(byDest);
  });

  it("takes the bytes the backend found in place of the servers' figures", () => {
    const planned = withFoundSizes(planBatch(queue, storage, watched), { 'movie-1': 0, 'ep-22': 2e6 });
    expect(planned.sizes).toEqual({ 'movie-1': 0, 'ep-22': 2e6, 'ep-31': 3e8 });
    expect(plannedSize(planned)).toBe(2e6 + 3e8);
  });
});
