import { afterEach, describe, expect, it, vi } from 'vitest';

import {
  followStoredQueue,
  LEFT_DURING_BATCH,
  parseStoredQueue,
  STORED_QUEUE_KEY,
  type StoredQueue,
} from '@/features/queue/utils/stored-queue';
import { type SeasonSelection, useAppStore } from '@/stores/app-store';
import type { EpisodeRecord, MovieRecord } from '@/types/api';

const movie: MovieRecord = {
  id: 1,
  title: 'Heat',
  year: 1995,
  tmdbId: 949,
  genres: [],
  tags: [],
  filePath: '/movies/Heat/Heat.mkv',
  fileSizeBytes: 4e9,
  quality: 'Bluray-1080p',
  posterUrl: null,
};
const episode: EpisodeRecord = {
  id: 51,
  seriesId: 5,
  seasonNumber: 1,
  episodeNumber: 2,
  title: 'Lies',
  runtimeMinutes: 50,
  filePath: '/tv/Dark/Season 1/e2.mkv',
  fileSizeBytes: 1e9,
};
const show = { seriesId: 5, seriesTitle: 'Dark', tvdbId: 500 };
// Picked with "unwatched only", the switch a restart must keep.
const season: SeasonSelection = {
  ...show,
  seasonNumber: 1,
  unwatchedOnly: true,
  episodes: [episode],
};
const queue = { movies: [movie], seasons: [season] };

const valid: StoredQueue = {
  queue,
  lastBatch: {
    items: [
      { id: 'movie-1', label: 'Heat', size: 4e9 },
      { id: 'ep-51', label: 'Dark S01E02', size: 1e9 },
    ],
    progress: { 'movie-1': { pct: 100, status: 'done' }, 'ep-51': { pct: 0, status: 'error', message: 'Disk full' } },
    ending: { kind: 'complete' },
    source: queue,
  },
};

// The valid value with one part replaced.
const edited = (edit: (value: StoredQueue) => void) => {
  const value = structuredClone(valid) as StoredQueue;
  edit(value);
  return JSON.stringify(value);
};

describe('parseStoredQueue', () => {
  it.each<[string, string]>([
    ['the whole record', JSON.stringify(valid)],
    ['a queue without a batch', JSON.stringify({ queue, lastBatch: null })],
    ['a batch the page left while it ran', edited((value) => (value.lastBatch!.ending = null))],
    [
      'a stopped batch',
      edited((value) => (value.lastBatch!.ending = { kind: 'stopped', reason: 'Stopped on request' })),
    ],
    [
      'records with more fields than the queue reads',
      edited((value) => Object.assign(value.queue.movies[0], { new: 1 })),
    ],
  ])('keeps %s', (_case, text) => {
    expect(parseStoredQueue(text)).toEqual(JSON.parse(text));
  });

  it.each<[string, string]>([
    ['text that is not JSON', '{"queue": '],
    ['another kind of value', '[1, 2]'],
    ['null', 'null'],
    ['no queue', JSON.stringify({ lastBatch: null })],
    ['no batch field', JSON.stringify({ queue })],
    ['a movie without a title', edited((value) => delete (value.queue.movies[0] as Partial<MovieRecord>).title)],
    ['a size as text', edited((value) => Object.assign(value.queue.movies[0], { fileSizeBytes: '4 GB' }))],
    ['a size that is not finite', JSON.stringify(valid).replace('4000000000', '1e999')],
    ['a switch that is not a flag', edited((value) => Object.assign(value.queue.seasons[0], { unwatchedOnly: 'yes' }))],
    [
      'an episode without a file',
      edited((value) => delete (value.queue.seasons[0].episodes[0] as Partial<EpisodeRecord>).filePath),
    ],
    ['episodes that are not a list', edited((value) => Object.assign(value.queue.seasons[0], { episodes: {} }))],
    ['an unknown status', edited((value) => Object.assign(value.lastBatch!.progress['movie-1'], { status: 'paused' }))],
    [
      'a message that is not text',
      edited((value) => Object.assign(value.lastBatch!.progress['ep-51'], { message: 7 })),
    ],
    ['an unknown ending', edited((value) => Object.assign(value.lastBatch!, { ending: { kind: 'paused' } }))],
    ['a stop without its reason', edited((value) => Object.assign(value.lastBatch!, { ending: { kind: 'stopped' } }))],
    ['an item without a label', edited((value) => delete (value.lastBatch!.items[0] as { label?: string }).label)],
    ['a batch without its source', edited((value) => delete (value.lastBatch as { source?: unknown }).source)],
  ])('drops %s with a warning', (_case, text) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(parseStoredQueue(text)).toBeNull();
    expect(warn).toHaveBeenCalledOnce();
    expect(warn.mock.calls[0][0]).toMatch(/^Stored queue dropped/);
  });

  it('reads nothing, silently, when nothing is stored', () => {
    const warn = vi.spyOn(console, 'warn');
    expect(parseStoredQueue(null)).toBeNull();
    expect(warn).not.toHaveBeenCalled();
  });
});

describe('followStoredQueue', () => {
  let stop = () => {};
  afterEach(() => {
    stop();
    localStorage.clear();
  });

  it('puts the queue and the last batch back, a batch left midway ended and nothing under way', () => {
    const text = edited((value) => {
      value.lastBatch!.ending = null;
      value.lastBatch!.progress['ep-51'] = { pct: 30, status: 'copying' };
    });
    localStorage.setItem(STORED_QUEUE_KEY, text);
    stop = followStoredQueue();
    const { queue: restored, batch } = useAppStore.getState();
    expect(restored).toEqual(queue);
    expect(batch).toMatchObject({
      running: false,
      ending: { kind: 'failed', error: LEFT_DURING_BATCH },
      progress: { 'ep-51': { pct: 30, status: 'interrupted', message: LEFT_DURING_BATCH } },
    });
  });

  it('removes a value it cannot use and starts empty', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    localStorage.setItem(STORED_QUEUE_KEY, '{"queue": 3}');
    stop = followStoredQueue();
    expect(localStorage.getItem(STORED_QUEUE_KEY)).toBeNull();
    expect(useAppStore.getState().queue).toEqual({ movies: [], seasons: [] });
  });

  it("stores queue changes and each file's start and outcome, not each percent", () => {
    stop = followStoredQueue();
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    useAppStore.getState().addMovie(movie);
    expect(parseStoredQueue(localStorage.getItem(STORED_QUEUE_KEY))).toEqual({
      queue: { movies: [movie], seasons: [] },
      lastBatch: null,
    });

    const { updateBatch } = useAppStore.getState();
    updateBatch({
      running: true,
      items: [{ id: 'movie-1', label: 'Heat', size: 4e9 }],
      source: useAppStore.getState().queue,
    });
    updateBatch({ progress: { 'movie-1': { pct: 0, status: 'copying' } } });
    expect(setItem).toHaveBeenCalledTimes(3);
    updateBatch({ progress: { 'movie-1': { pct: 20, status: 'copying' } } });
    updateBatch({ progress: { 'movie-1': { pct: 100, status: 'verifying' } } });
    expect(setItem).toHaveBeenCalledTimes(3);
    updateBatch({ progress: { 'movie-1': { pct: 100, status: 'done' } } });
    expect(setItem).toHaveBeenCalledTimes(4);
    expect(parseStoredQueue(localStorage.getItem(STORED_QUEUE_KEY))!.lastBatch!.progress).toEqual({
      'movie-1': { pct: 100, status: 'done' },
    });
  });
});
