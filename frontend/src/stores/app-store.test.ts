import { describe, expect, it } from 'vitest';

import { type SeasonSelection, useAppStore } from '@/stores/app-store';
import type { MovieRecord } from '@/types/api';

const movie = (id: number, title = `Movie ${id}`): MovieRecord => ({
  id,
  title,
  year: 2000,
  tmdbId: 100 + id,
  genres: [],
  tags: [],
  filePath: `/movies/${title}/${title}.mkv`,
  fileSizeBytes: 1e9,
  quality: 'Bluray-1080p',
  posterUrl: null,
});

const season = (seriesId: number, seasonNumber: number, unwatchedOnly = true): SeasonSelection => ({
  seriesId,
  seriesTitle: `Show ${seriesId}`,
  tvdbId: 1000 + seriesId,
  seasonNumber,
  unwatchedOnly,
  episodes: [],
});

const store = () => useAppStore.getState();

describe('the copy queue', () => {
  it('keeps movies in the order added, once each; adding again moves the newer record to the end', () => {
    store().addMovie(movie(1));
    store().addMovie(movie(2));
    store().addMovie(movie(1, 'Renamed'));

    expect(store().queue.movies.map(({ id, title }) => [id, title])).toEqual([
      [2, 'Movie 2'],
      [1, 'Renamed'],
    ]);
    expect([store().isMovieSelected(1), store().isMovieSelected(3)]).toEqual([true, false]);

    store().removeMovie(2);
    expect(store().queue.movies.map(({ id }) => id)).toEqual([1]);
  });

  it('identifies a season by series and season number together', () => {
    store().addSeason(season(1, 1));
    store().addSeason(season(1, 2));
    store().addSeason(season(2, 1));
    store().addSeason(season(1, 1, false));

    expect(store().queue.seasons.map((s) => [s.seriesId, s.seasonNumber, s.unwatchedOnly])).toEqual([
      [1, 2, true],
      [2, 1, true],
      [1, 1, false],
    ]);

    store().removeSeason(1, 2);
    expect(store().queue.seasons.map((s) => [s.seriesId, s.seasonNumber])).toEqual([
      [2, 1],
      [1, 1],
    ]);
  });

  it('empties both lists on clear', () => {
    store().addMovie(movie(1));
    store().addSeason(season(1, 1));
    store().clearQueue();
    expect(store().queue).toEqual({ movies: [], seasons: [] });
  });
});

describe('the watched state', () => {
  it('builds watched-episode keys from the triples and replaces earlier sets', () => {
    store().setWatched({
      movies: [101, 7],
      episodes: [
        [81189, 1, 7],
        [81189, 10, 12],
      ],
    });
    store().setWatched({
      movies: [101],
      episodes: [
        [81189, 1, 7],
        [73255, 2, 3],
      ],
    });

    expect([...store().watchedEpisodes]).toEqual(['81189-1-7', '73255-2-3']);
    expect([store().isMovieWatched(101), store().isMovieWatched(7)]).toEqual([true, false]);
  });

  // Runs after tests that filled every field, so it also shows that stores reset between tests.
  it('starts with watched items hidden, nothing watched and an empty queue', () => {
    expect(store().hideWatched).toBe(true);
    expect([store().watchedMovies.size, store().watchedEpisodes.size]).toEqual([0, 0]);
    expect(store().queue).toEqual({ movies: [], seasons: [] });
  });
});
