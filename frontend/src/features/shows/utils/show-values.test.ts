import { describe, expect, it } from 'vitest';

import {
  driveText,
  filterShows,
  seasonHolding,
  seasonValues,
  showRuntime,
  type ShowFilters,
  type ShowSortKey,
  sortShows,
} from '@/features/shows/utils/show-values';
import { episodeRecord, showRecord } from '@/features/shows/testing/records';
import type { EpisodeRecord, ShowRecord } from '@/types/api';

const show = showRecord;
const episode = episodeRecord;

// In the backend's order; equal years and sizes show that the sorts are stable.
const SHOWS = [
  show(1, 'zoo', { year: 2015, sizeOnDisk: 100e9, tags: [2] }),
  show(2, 'Andor', { year: 2022, sizeOnDisk: 99_999_999_999, tags: [1, 2] }),
  show(3, 'The Wire', { year: 2002, sizeOnDisk: 5e9 }),
  show(4, 'Élite', { year: null, sizeOnDisk: undefined, tags: undefined }),
  show(5, 'Dark', { year: 2015, sizeOnDisk: 5e9 }),
];

const NO_FILTER: ShowFilters = { search: '', tag: '', minSize: '' };
const titles = (list: ShowRecord[]) => list.map(({ title }) => title);

describe('visible shows', () => {
  it.each<[ShowSortKey, string[]]>([
    ['title', ['Andor', 'Dark', 'Élite', 'The Wire', 'zoo']],
    ['year', ['Andor', 'zoo', 'Dark', 'The Wire', 'Élite']],
    ['size', ['zoo', 'Andor', 'The Wire', 'Dark', 'Élite']],
  ])('sorted by %s', (key, expected) => {
    expect(titles(sortShows(SHOWS, key))).toEqual(expected);
  });

  it('sorts a copy', () => {
    sortShows(SHOWS, 'title');
    expect(SHOWS[0].title).toBe('zoo');
  });

  it.each<[Partial<ShowFilters>, string[]]>([
    [{}, ['zoo', 'Andor', 'The Wire', 'Élite', 'Dark']],
    [{ search: 'AR' }, ['Dark']],
    [{ search: 'é' }, ['Élite']],
    [{ tag: '2' }, ['zoo', 'Andor']],
    [{ tag: '1' }, ['Andor']],
    [{ tag: '7' }, []],
    // exactly 100 GB stays; a byte less goes
    [{ minSize: '100' }, ['zoo']],
    [{ minSize: '5' }, ['zoo', 'Andor', 'The Wire', 'Dark']],
    [{ minSize: '5', search: 'the' }, ['The Wire']],
    [
      { hideOnDrive: true, onDrive: { 2: { present: 4, total: 4 }, 3: { present: 1, total: 4 } } },
      ['zoo', 'The Wire', 'Élite', 'Dark'],
    ],
    [{ hideOnDrive: true, onDrive: { 5: { present: 0, total: 0 } } }, ['zoo', 'Andor', 'The Wire', 'Élite', 'Dark']],
    [{ onDrive: { 2: { present: 4, total: 4 } } }, ['zoo', 'Andor', 'The Wire', 'Élite', 'Dark']],
  ])('filtered by %o', (filters, expected) => {
    expect(titles(filterShows(SHOWS, { ...NO_FILTER, ...filters }))).toEqual(expected);
  });
});

describe('driveText', () => {
  const list = [episode(1, 1, 1), episode(2, 1, 2), episode(3, 1, 3)];
  it.each<[Record<string, boolean>, EpisodeRecord[], string | null]>([
    [{}, list, null],
    [{ 'ep-1': false, 'ep-2': false }, list, null],
    [{ 'ep-1': true }, list, '1 of 3 on the drive'],
    [{ 'ep-1': true, 'ep-3': true, 'ep-9': true }, list, '2 of 3 on the drive'],
    [{ 'ep-1': true, 'ep-2': true, 'ep-3': true }, list, 'On the drive'],
    [{ 'ep-1': true }, [], null],
  ])('%o', (marks, episodes, expected) => {
    expect(driveText(episodes, marks)).toBe(expected);
  });
});

describe('seasonHolding', () => {
  const season = { seasonNumber: 1, episodeFileCount: 13, totalEpisodeCount: 13, sizeOnDisk: 5.9e9 };
  const sized = (id: number, bytes: number) => ({ ...episode(id, 1, id), fileSizeBytes: bytes });
  // Sizes whose figures read the same with or without tenths above 100 of a unit.
  const all = [sized(1, 40e6), sized(2, 40e6), sized(3, 1e9)];
  const values = { episodes: all, watched: 1, unwatched: 2, watchedShare: 33, runtime: 0 };
  it.each<[string, Parameters<typeof seasonHolding>[1], EpisodeRecord[], 'all' | 'unwatched' | 'picked', string]>([
    ["before the episodes arrive: Sonarr's figures", null, [], 'unwatched', '13 episodes · 5.9 GB'],
    ['unwatched only: the count and size of those', values, all.slice(1), 'unwatched', '2 of 3 unwatched · 1.0 GB'],
    ['every episode watched takes nothing', { ...values, watched: 3 }, [], 'unwatched', '0 of 3 unwatched · 0 B'],
    ['the whole season', values, all, 'all', '3 episodes · 1.1 GB'],
    ['one episode', { ...values, episodes: all.slice(0, 1) }, all.slice(0, 1), 'all', '1 episode · 40.0 MB'],
    ['some ticked off', values, all.slice(0, 1), 'picked', '1 of 3 picked · 40.0 MB'],
  ])('%s', (_, seasonValues, taken, how, text) => {
    expect(seasonHolding(season, seasonValues, taken, how)).toBe(text);
  });
});

describe('running times and season counts', () => {
  const series = show(1, 'Dark', {
    tvdbId: 77,
    runtimeMinutes: 50,
    seasons: [
      { seasonNumber: 1, episodeFileCount: 2, totalEpisodeCount: 2, sizeOnDisk: 0 },
      { seasonNumber: 2, episodeFileCount: 3, totalEpisodeCount: 3, sizeOnDisk: 0 },
    ],
  });
  const loaded = [episode(1, 1, 1, 45), episode(2, 1, 2, 0), episode(3, 2, 1, 61)];

  it('estimates from file counts before the episodes arrive, then sums their runtimes', () => {
    expect(showRuntime(series, undefined)).toBe(250);
    expect(showRuntime(series, loaded)).toBe(106);
    expect(showRuntime({ ...series, runtimeMinutes: 0 }, undefined)).toBe(0);
    expect(seasonValues(series, 1, 2, undefined, new Set()).runtime).toBe(100);
    expect(seasonValues(series, 1, 2, loaded, new Set()).runtime).toBe(45);
  });

  it.each<[string, Set<string>, { watched: number; unwatched: number; watchedShare: number }]>([
    ['nothing watched (or never loaded)', new Set(), { watched: 0, unwatched: 2, watchedShare: 0 }],
    ['one watched', new Set(['77-1-2', '77-2-1', '78-1-1']), { watched: 1, unwatched: 1, watchedShare: 50 }],
    ['all watched', new Set(['77-1-1', '77-1-2']), { watched: 2, unwatched: 0, watchedShare: 100 }],
  ])('%s', (_, watched, expected) => {
    expect(seasonValues(series, 1, 2, loaded, watched)).toMatchObject(expected);
  });

  it('counts nothing for a season without loaded episodes', () => {
    expect(seasonValues(series, 3, 0, loaded, new Set())).toMatchObject({ episodes: [], watched: 0, watchedShare: 0 });
  });
});
