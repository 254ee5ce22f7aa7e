import { describe, expect, it } from 'vitest';

import {
  filterMovies,
  genreList,
  type MovieFilters,
  sortMovies,
  type SortKey,
} from '@/features/movies/utils/visible-movies';
import type { MovieRecord } from '@/types/api';

const movie = (
  id: number,
  title: string,
  year: number,
  size: number,
  extra: Partial<MovieRecord> = {},
): MovieRecord => ({
  id,
  title,
  year,
  tmdbId: 100 + id,
  genres: [],
  tags: [],
  filePath: '',
  fileSizeBytes: size,
  quality: '',
  posterUrl: null,
  ...extra,
});

// In the backend's order; ties in year and size show that the sorts are stable.
const CATALOGUE = [
  movie(1, 'zodiac', 2007, 8e9, { genres: ['Crime', 'Drama'], tags: [3] }),
  movie(2, 'Akira', 1988, 4e9, { genres: ['Animation'], tags: [1, 3] }),
  movie(3, 'The Dark Knight', 2008, 8e9, { genres: ['action', 'Crime'] }),
  movie(4, 'Été 85', 2020, 2e9, { genres: undefined, tags: undefined }),
  movie(5, 'Heat', 2007, 1e9, { genres: ['Crime'] }),
];

const ids = (movies: MovieRecord[]) => movies.map(({ id }) => id);

describe('sortMovies', () => {
  it.each<[SortKey, number[]]>([
    ['title', [2, 4, 5, 3, 1]],
    ['year', [4, 3, 1, 5, 2]],
    ['size', [1, 3, 2, 4, 5]],
  ])('%s', (key, expected) => {
    expect(ids(sortMovies(CATALOGUE, key))).toEqual(expected);
    expect(ids(CATALOGUE)).toEqual([1, 2, 3, 4, 5]);
  });
});

describe('filterMovies', () => {
  const none: MovieFilters = { hideWatched: false, watched: new Set(), search: '', genre: '', tag: '' };

  it.each<[string, Partial<MovieFilters>, number[]]>([
    ['no filter', {}, [1, 2, 3, 4, 5]],
    ['hide watched', { hideWatched: true, watched: new Set([102, 105]) }, [1, 3, 4]],
    ['hide watched without watched data hides nothing', { hideWatched: true }, [1, 2, 3, 4, 5]],
    ['watched shown when not hiding', { watched: new Set([102]) }, [1, 2, 3, 4, 5]],
    ['search ignores case and matches inside the title', { search: 'dark' }, [3]],
    ['search in capitals finds small letters', { search: 'ZOD' }, [1]],
    ['search keeps accents', { search: 'été' }, [4]],
    ['genre matches exactly', { genre: 'Crime' }, [1, 3, 5]],
    ['genre is case-sensitive', { genre: 'Action' }, []],
    ['tag text compares as a number', { tag: '3' }, [1, 2]],
    ['a tag nobody has', { tag: '42' }, []],
    ['filters combine', { genre: 'Crime', tag: '3', search: 'o' }, [1]],
    ['not on the drive leaves out those found there', { hideOnDrive: true, onDrive: new Set([2, 5]) }, [1, 3, 4]],
    ['not on the drive before the drive answered hides nothing', { hideOnDrive: true }, [1, 2, 3, 4, 5]],
    ['on the drive shown when not hiding', { onDrive: new Set([2]) }, [1, 2, 3, 4, 5]],
    [
      'watched and on the drive both hidden',
      { hideWatched: true, watched: new Set([101]), hideOnDrive: true, onDrive: new Set([2]) },
      [3, 4, 5],
    ],
  ])('%s', (_case, filters, expected) => {
    expect(ids(filterMovies(CATALOGUE, { ...none, ...filters }))).toEqual(expected);
  });
});

describe('genreList', () => {
  it('lists each genre once, capitals before small letters, a missing list counting as empty', () => {
    expect(genreList(CATALOGUE)).toEqual(['Animation', 'Crime', 'Drama', 'action']);
  });
});
