import { create } from 'zustand';

import type { EpisodeRecord, MovieRecord, ShowRecord, WatchedRecord } from '@/types/records';

// One season picked for copying, with the episodes the list held when it was picked.
export interface SeasonSelection {
  seriesId: number;
  seriesTitle: string;
  tvdbId: number;
  seasonNumber: number;
  unwatchedOnly: boolean;
  episodes: EpisodeRecord[];
}

export interface CopyQueue {
  movies: MovieRecord[];
  seasons: SeasonSelection[];
}

export const watchedEpisodeKey = (tvdbId: number, seasonNumber: number, episodeNumber: number) =>
  `${tvdbId}-${seasonNumber}-${episodeNumber}`;

interface AppState {
  movies: MovieRecord[];
  shows: ShowRecord[];
  watchedMovies: Set<number>;
  watchedEpisodes: Set<string>;
  hideWatched: boolean;
  queue: CopyQueue;

  setMovies: (movies: MovieRecord[]) => void;
  setShows: (shows: ShowRecord[]) => void;
  setWatched: (watched: WatchedRecord) => void;
  setHideWatched: (hideWatched: boolean) => void;
  addMovie: (movie: MovieRecord) => void;
  removeMovie: (id: number) => void;
  addSeason: (selection: SeasonSelection) => void;
  removeSeason: (seriesId: number, seasonNumber: number) => void;
  clearQueue: () => void;
  isMovieSelected: (id: number) => boolean;
  isMovieWatched: (tmdbId: number) => boolean;
}

const isSeason = (selection: SeasonSelection, seriesId: number, seasonNumber: number) =>
  selection.seriesId === seriesId && selection.seasonNumber === seasonNumber;

// Catalogues, watched state and the copy queue, shared by every tab for the page's lifetime.
export const useAppStore = create<AppState>()((set, get) => ({
  movies: [],
  shows: [],
  watchedMovies: new Set(),
  watchedEpisodes: new Set(),
  hideWatched: true,
  queue: { movies: [], seasons: [] },

  setMovies: (movies) => set({ movies }),
  setShows: (shows) => set({ shows }),
  setWatched: ({ movies, episodes }) =>
    set({
      watchedMovies: new Set(movies),
      watchedEpisodes: new Set(episodes.map(([tvdbId, season, episode]) => watchedEpisodeKey(tvdbId, season, episode))),
    }),
  setHideWatched: (hideWatched) => set({ hideWatched }),

  addMovie: (movie) =>
    set(({ queue }) => ({
      queue: { ...queue, movies: [...queue.movies.filter((queued) => queued.id !== movie.id), movie] },
    })),
  removeMovie: (id) =>
    set(({ queue }) => ({ queue: { ...queue, movies: queue.movies.filter((queued) => queued.id !== id) } })),
  addSeason: (selection) =>
    set(({ queue }) => ({
      queue: {
        ...queue,
        seasons: [
          ...queue.seasons.filter((queued) => !isSeason(queued, selection.seriesId, selection.seasonNumber)),
          selection,
        ],
      },
    })),
  removeSeason: (seriesId, seasonNumber) =>
    set(({ queue }) => ({
      queue: { ...queue, seasons: queue.seasons.filter((queued) => !isSeason(queued, seriesId, seasonNumber)) },
    })),
  clearQueue: () => set({ queue: { movies: [], seasons: [] } }),

  isMovieSelected: (id) => get().queue.movies.some((queued) => queued.id === id),
  isMovieWatched: (tmdbId) => get().watchedMovies.has(tmdbId),
}));
