import { create } from 'zustand';

import type {
  BatchState,
  CopyInFlight,
  EpisodeRecord,
  FfmpegStatus,
  ConvertRung,
  MovieRecord,
  Quality,
  QueueCheckResponse,
  ShowRecord,
  ShowsOnDriveRecord,
  StopWhen,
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

// One item's progress in a copy batch, as the backend's record and events tell it. An item a stop
// reached is "stopped"; one not yet begun has no entry. While ffmpeg converts it, the pace (times
// real time) and the seconds left, once ffmpeg tells them.
export interface ProgressEntry {
  pct: number;
  status: 'copying' | 'converting' | 'verifying' | 'done' | 'skipped' | 'error' | 'stopped';
  message?: string;
  speed?: number;
  secondsLeft?: number;
}

// How a batch ended, as the backend's record says: its state, and why it did not run to its end.
export interface BatchEnding {
  state: Exclude<BatchState, 'running'>;
  reason?: string;
}

// The batch the backend runs, or the last one it ran, as this page last heard of it. It lives here
// rather than in a queue panel, so that either tab's panel shows its progress and can stop it.
export interface CopyBatch {
  // The backend's number for it; null while a start this page asked for has no answer yet.
  id: number | null;
  // The last event's sequence number that the page has applied.
  seq: number;
  running: boolean;
  progress: Record<string, ProgressEntry>;
  // The batch's items in order, with their labels and sizes, for the overall line.
  items: BatchItem[];
  // Bytes copied so far, sampled at each event over the last seconds, for the speed.
  samples: { at: number; bytes: number }[];
  // When the batch began, by this page's clock.
  startedAt: number;
  // The item under way: after its "start", before its outcome.
  current: string | null;
  // A stop asked for (by any page) that the batch has not yet reached its end for.
  stopping: StopWhen | null;
  // Null while running and before the first batch.
  ending: BatchEnding | null;
  // Items not yet done (not begun, or stopped) that a resume would copy.
  left: number;
  // The selection a batch this page started was built from, from which "Retry failed" takes the
  // failed items; null for a batch started elsewhere.
  source: CopyQueue | null;
}

export interface BatchItem {
  id: string;
  label: string;
  size: number;
  // The size it is converted to on the way.
  convert?: ConvertRung;
}

export const IDLE_BATCH: CopyBatch = {
  id: null,
  seq: 0,
  running: false,
  progress: {},
  items: [],
  samples: [],
  startedAt: 0,
  current: null,
  stopping: null,
  ending: null,
  left: 0,
  source: null,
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
  // The copies the backend is still writing, as last asked after a batch's end; null when not known.
  activity: CopyInFlight[] | null;
  // Whether the backend's batch was read once since the page loaded: until then the page does not
  // know whether a batch holds the drives.
  batchRead: boolean;
  // Why the page cannot follow the batch now (the backend does not answer); null while it can.
  batchTrouble: string | null;
  // A start, stop or resume the backend refused, with its reason; null when none.
  batchNotice: string | null;
  // The ended batch whose summary the person dismissed, by its number and last event: a resume
  // that ends it again brings a summary back.
  dismissed: { id: number; seq: number } | null;
  // What the backend last found for the queue (bytes per item, sources not there): the one source
  // of the figures every view shows of it; null while the queue is empty or not yet checked.
  queueCheck: QueueCheckResponse | null;
  // The quality the queue panel's next batch is written at; null for the saved default.
  queueQuality: Quality | null;
  // The ffmpeg the saved settings convert with, as the backend last answered; null while not known.
  ffmpeg: FfmpegStatus | null;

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
  setQueueQuality: (quality: Quality | null) => void;
  setFfmpeg: (status: FfmpegStatus | null) => void;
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
  batchRead: false,
  batchTrouble: null,
  batchNotice: null,
  dismissed: null,
  queueCheck: null,
  queueQuality: null,
  ffmpeg: null,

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
  setQueueQuality: (queueQuality) => set({ queueQuality }),
  setFfmpeg: (ffmpeg) => set({ ffmpeg }),
}));
