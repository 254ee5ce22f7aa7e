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

// One item's progress in a copy batch, as the event stream reports it.
export interface ProgressEntry {
  pct: number;
  status: 'copying' | 'verifying' | 'done' | 'skipped' | 'error';
  message?: string;
}

// A copy batch lives here rather than in the queue panel, so that it outlives a tab switch: either
// tab's panel shows its progress and can abort it, and no second batch starts while it runs.
export interface CopyBatch {
  running: boolean;
  progress: Record<string, ProgressEntry>;
  abort: AbortController | null;
  // The batch's items in request order, with their queued sizes, for the overall line.
  items: { id: string; size: number }[];
  // Bytes copied so far, sampled at each event over the last seconds, for the speed.
  samples: { at: number; bytes: number }[];
}

export const IDLE_BATCH: CopyBatch = { running: false, progress: {}, abort: null, items: [], samples: [] };

export const watchedEpisodeKey = (tvdbId: number, seasonNumber: number, episodeNumber: number) =>
  `${tvdbId}-${seasonNumber}-${episodeNumber}`;

interface AppState {
  movies: MovieRecord[];
  shows: ShowRecord[];
  watchedMovies: Set<number>;
  watchedEpisodes: Set<string>;
  hideWatched: boolean;
  queue: CopyQueue;
  batch: CopyBatch;

  setMovies: (movies: MovieRecord[]) => void;
  setShows: (shows: ShowRecord[]) => void;
  setWatched: (watched: WatchedRecord) => void;
  setHideWatched: (hideWatched: boolean) => void;
  addMovie: (movie: MovieRecord) => void;
  removeMovie: (id: number) => void;
  addSeason: (selection: SeasonSelection) => void;
  removeSeason: (seriesId: number, seasonNumber: number) => void;
  setSeasonUnwatchedOnly: (seriesId: number, seasonNumber: number, unwatchedOnly: boolean) => void;
  clearQueue: () => void;
  isMovieSelected: (id: number) => boolean;
  isMovieWatched: (tmdbId: number) => boolean;
  updateBatch: (update: Partial<CopyBatch>) => void;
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
  batch: IDLE_BATCH,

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
  setSeasonUnwatchedOnly: (seriesId, seasonNumber, unwatchedOnly) =>
    set(({ queue }) => ({
      queue: {
        ...queue,
        seasons: queue.seasons.map((queued) =>
          isSeason(queued, seriesId, seasonNumber) ? { ...queued, unwatchedOnly } : queued,
        ),
      },
    })),
  clearQueue: () => set({ queue: { movies: [], seasons: [] } }),

  isMovieSelected: (id) => get().queue.movies.some((queued) => queued.id === id),
  isMovieWatched: (tmdbId) => get().watchedMovies.has(tmdbId),
  updateBatch: (update) => set(({ batch }) => ({ batch: { ...batch, ...update } })),
}));
