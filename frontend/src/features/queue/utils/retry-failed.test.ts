import { describe, expect, it } from 'vitest';

import { retryQueue } from '@/features/queue/utils/retry-failed';
import type { ProgressEntry, SeasonSelection } from '@/stores/app-store';
import type { EpisodeRecord, MovieRecord } from '@/types/api';

const movie = (id: number) => ({ id, title: `Movie ${id}` }) as MovieRecord;
const episode = (id: number) => ({ id, seasonNumber: 1, episodeNumber: id % 10 }) as EpisodeRecord;
const season = (seriesId: number, ids: number[]): SeasonSelection => ({
  seriesId,
  seriesTitle: `Show ${seriesId}`,
  tvdbId: seriesId * 100,
  seasonNumber: 1,
  unwatchedOnly: true,
  episodes: ids.map(episode),
});
const source = { movies: [movie(1), movie(2)], seasons: [season(5, [51, 52, 53]), season(6, [61])] };

const failed: ProgressEntry = { pct: 0, status: 'error', message: 'x' };
const done: ProgressEntry = { pct: 100, status: 'done' };

describe('retryQueue', () => {
  it.each<[string, Record<string, ProgressEntry>, number[], [number, number[]][]]>([
    ['nothing failed', { 'movie-1': done, 'ep-51': done }, [], []],
    [
      'a failed movie and one failed episode of a season',
      { 'movie-1': done, 'movie-2': failed, 'ep-51': done, 'ep-52': failed },
      [2],
      [[5, [52]]],
    ],
    [
      'only failures: stopped and never started files are not retried',
      {
        'movie-1': { pct: 40, status: 'stopped' },
        'ep-51': { pct: 3, status: 'copying' },
        'ep-53': failed,
        'ep-61': failed,
      },
      [],
      [
        [5, [53]],
        [6, [61]],
      ],
    ],
  ])('%s', (_case, progress, movies, seasons) => {
    const retry = retryQueue(source, progress);
    expect(retry.movies.map(({ id }) => id)).toEqual(movies);
    expect(retry.seasons.map(({ seriesId, episodes }) => [seriesId, episodes.map(({ id }) => id)])).toEqual(seasons);
  });

  it('copies every failed episode of a season, also one watched since', () => {
    expect(retryQueue(source, { 'ep-52': failed }).seasons).toEqual([
      { ...source.seasons[0], unwatchedOnly: false, episodes: [episode(52)] },
    ]);
  });
});
