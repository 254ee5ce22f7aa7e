import { create } from 'zustand';

import type {
  CopyInFlight,
  EpisodeRecord,
  MovieRecord,
  QueueCheckResponse,
  ShowRecord,
  ShowsOnDriveRecord,
  WatchedRecord,
} from '@/types/api';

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

// One item's progress in a copy batch, as the event stream reports it. An item under way when the
// batch ended is "stopped" (a stop reached it) or "interrupted" (the stream broke off).
export interface ProgressEntry {
  pct: number;
  status: 'copying' | 'verifying' | 'done' | 'skipped' | 'error' | 'stopped' | 'interrupted';
  message?: string;
}

// How a batch ended: it ran through, the backend stopped it (on request, or a drive went away), or
// the request failed or its stream broke off before the end.
export type BatchEnding =
  { kind: 'complete' } | { kind: 'stopped'; reason: string } | { kind: 'failed'; error: string };

// A copy batch lives here rather than in the queue panel, so that it outlives a tab switch: either
// tab's panel shows its progress and can abort it, and no second batch starts while it runs.
export interface CopyBatch {
  running: boolean;
  progress: Record<string, ProgressEntry>;
  abort: AbortController | null;
  // The batch's items in request order, with their labels and queued sizes, for the overall line.
  items: BatchItem[];
  // Bytes copied so far, sampled at each event over the last seconds, for the speed.
  samples: { at: number; bytes: number }[];
  startedAt: number;
  // The item under way: after its "start", before its outcome.
  current: string | null;
  // A stop this page asked for and the backend accepted.
  stopping: 'now' | 'after_current' | null;
  // Null while running and before the first batch.
  ending: BatchEnding | null;
  // The selection the batch was built from, from which "Retry failed" takes the failed items.
  source: CopyQueue;
}

export interface BatchItem {
  id: string;
  label: string;
  size: number;
}

export const IDLE_BATCH: CopyBatch = {
  running: false,
  progress: {},
  abort: null,
  items: [],
  samples: [],
  startedAt: 0,
  current: null,
  stopping: null,
  ending: null,
  source: { movies: [], seasons: [] },
};

export const watchedEpisodeKey = (tvdbId: number, seasonNumber: number, episodeNumber: number) =>
  `${tvdbId}-${seasonNumber}-${episodeNumber}`;

interface AppState {
  movies: MovieRecord[];
  shows: ShowRecord[];
  watchedMovies: Set<number>;
  watchedEpisodes: Set<string>;
  hideWatched: boolean;
  // The movies (by Radarr id) whose file is in the movies folder, as the backend last answered;
  // null before its first answer, when no card is marked either way.
  moviesOnDrive: Set<number> | null;
  // Per series, how many of its episodes are on the drive, of how many, and the episodes (by
  // Sonarr id) found there, as the backend last answered; empty before its first answer.
  showsOnDrive: Record<number, { present: number; total: number }>;
  episodesOnDrive: Set<number>;
  queue: CopyQueue;
  batch: CopyBatch;
  // Counts the moments the drives' contents changed (a batch ended, a copy in flight finished):
  // views that show drive figures or on-disk marks fetch them again when it moves.
  driveRevision: number;
  // The copies the backend is still writing, as last asked; null when not known.
  activity: CopyInFlight[] | null;
  // What the backend last found for the queue (bytes per item, sources not there): the one source
  // of the figures every view shows of it; null while the queue is empty or not yet checked.
  queueCheck: QueueCheckResponse | null;

  setMovies: (movies: MovieRecord[]) => void;
  setShows: (shows: ShowRecord[]) => void;
  setWatched: (watched: WatchedRecord) => void;
  setHideWatched: (hideWatched: boolean) => void;
  setMoviesOnDrive: (ids: number[] | null) => void;
  setShowsOnDrive: (answer: ShowsOnDriveRecord | null) => void;
  // The episodes a queued season copies, ticked one by one.
  setSeasonEpisodes: (seriesId: number, seasonNumber: number, episodes: EpisodeRecord[]) => void;
  addMovie: (movie: MovieRecord) => void;
  removeMovie: (id: number) => void;
  addSeason: (selection: SeasonSelection) => void;
  removeSeason: (seriesId: number, seasonNumber: number) => void;
  setSeasonUnwatchedOnly: (seriesId: number, seasonNumber: number, unwatchedOnly: boolean) => void;
  clearQueue: () => void;
  setQueue: (queue: CopyQueue) => void;
  isMovieSelected: (id: number) => boolean;
  isMovieWatched: (tmdbId: number) => boolean;
  updateBatch: (update: Partial<CopyBatch>) => void;
  bumpDriveRevision: () => void;
  setActivity: (activity: CopyInFlight[] | null) => void;
  setQueueCheck: (check: QueueCheckResponse | null) => void;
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
  moviesOnDrive: null,
  showsOnDrive: {},
  episodesOnDrive: new Set(),
  queue: { movies: [], seasons: [] },
  batch: IDLE_BATCH,
  driveRevision: 0,
  activity: null,
  queueCheck: null,

  setMovies: (movies) => set({ movies }),
  setShows: (shows) => set({ shows }),
  setWatched: ({ movies, episodes }) =>
    set({
      watchedMovies: new Set(movies),
      watchedEpisodes: new Set(episodes.map(([tvdbId, season, episode]) => watchedEpisodeKey(tvdbId, season, episode))),
    }),
  setHideWatched: (hideWatched) => set({ hideWatched }),

  // What is on the drive, where a person browses.
  setMoviesOnDrive: (ids) => set({ moviesOnDrive: ids === null ? null : new Set(ids) }),
  setShowsOnDrive: (answer) =>
    set({
      showsOnDrive: Object.fromEntries(
        (answer?.series ?? []).map(({ series_id, episode_count, on_drive }) => [
          series_id,
          { present: on_drive.length, total: episode_count },
        ]),
      ),
      episodesOnDrive: new Set((answer?.series ?? []).flatMap(({ on_drive }) => on_drive)),
    }),
  setSeasonEpisodes: (seriesId, seasonNumber, episodes) =>
    set(({ queue }) => ({
      queue: {
        ...queue,
        seasons: queue.seasons.map((queued) =>
          isSeason(queued, seriesId, seasonNumber) ? { ...queued, episodes } : queued,
        ),
      },
    })),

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
  setQueue: (queue) => set({ queue }),

  isMovieSelected: (id) => get().queue.movies.some((queued) => queued.id === id),
  isMovieWatched: (tmdbId) => get().watchedMovies.has(tmdbId),
  updateBatch: (update) => set(({ batch }) => ({ batch: { ...batch, ...update } })),
  bumpDriveRevision: () => set(({ driveRevision }) => ({ driveRevision: driveRevision + 1 })),
  setActivity: (activity) => set({ activity }),
  setQueueCheck: (queueCheck) => set({ queueCheck }),
}));
