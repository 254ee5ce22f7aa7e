import { describe, expect, it } from 'vitest';

import { DEFAULT_SETTINGS } from '@/config/default-settings.gen';
import { missingFolders } from '@/features/queue/utils/missing-folders';
import type { CopyQueue } from '@/stores/app-store';
import type { MovieRecord } from '@/types/api';

const movie = { id: 1 } as MovieRecord;
const season = { seriesId: 2, seasonNumber: 1 } as CopyQueue['seasons'][number];

describe('missingFolders', () => {
  it.each<[string, CopyQueue, string, string, string[]]>([
    ['both set', { movies: [movie], seasons: [season] }, '/m', '/tv', []],
    ['movies only, no TV folder', { movies: [movie], seasons: [] }, '/m', '', []],
    ['a movie, no movies folder', { movies: [movie], seasons: [] }, '', '/tv', ['movies']],
    ['a season, a blank TV folder', { movies: [], seasons: [season] }, '/m', '  ', ['TV']],
    ['both needed, neither set', { movies: [movie], seasons: [season] }, '', '', ['movies', 'TV']],
    ['nothing queued', { movies: [], seasons: [] }, '', '', []],
  ])('%s', (_, queue, movies_path, tv_path, names) => {
    expect(missingFolders(queue, { ...DEFAULT_SETTINGS.storage, movies_path, tv_path })).toEqual(names);
  });
});
