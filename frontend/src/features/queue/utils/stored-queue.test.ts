import { afterEach, describe, expect, it, vi } from 'vitest';

import {
  followStoredQueue,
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

const valid: StoredQueue = { queue, dismissed: { id: 7, seq: 41 } };

// The valid value with one part replaced.
const edited = (edit: (value: StoredQueue) => void) => {
  const value = structuredClone(valid) as StoredQueue;
  edit(value);
  return JSON.stringify(value);
};

describe('parseStoredQueue', () => {
  it.each<[string, string]>([
    ['the whole record', JSON.stringify(valid)],
    ['a queue without a dismissed summary', JSON.stringify({ queue, dismissed: null })],
    ['a queue alone', JSON.stringify({ queue })],
    // An earlier page kept its own last batch beside the queue.
    ['the value of an earlier page', JSON.stringify({ queue, lastBatch: { items: [], ending: null } })],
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
    ['no queue', JSON.stringify({ dismissed: null })],
    ['a movie without a title', edited((value) => delete (value.queue.movies[0] as Partial<MovieRecord>).title)],
    ['a size as text', edited((value) => Object.assign(value.queue.movies[0], { fileSizeBytes: '4 GB' }))],
    ['a size that is not finite', JSON.stringify(valid).replace('4000000000', '1e999')],
    ['a switch that is not a flag', edited((value) => Object.assign(value.queue.seasons[0], { unwatchedOnly: 'yes' }))],
    [
      'an episode without a file',
      edited((value) => delete (value.queue.seasons[0].episodes[0] as Partial<EpisodeRecord>).filePath),
    ],
    ['episodes that are not a list', edited((value) => Object.assign(value.queue.seasons[0], { episodes: {} }))],
    ['a dismissed summary without its number', JSON.stringify({ queue, dismissed: { seq: 4 } })],
    ['a dismissed summary numbered in text', JSON.stringify({ queue, dismissed: { id: '7', seq: 4 } })],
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

  it('puts the queue and the dismissed summary back, and leaves the batch to the backend', () => {
    localStorage.setItem(STORED_QUEUE_KEY, JSON.stringify({ queue, lastBatch: { items: [], ending: null } }));
    stop = followStoredQueue();
    const { queue: restored, batch, dismissed } = useAppStore.getState();
    expect(restored).toEqual(queue);
    expect(dismissed).toBeNull();
    expect(batch.items).toEqual([]);
    stop();
    localStorage.setItem(STORED_QUEUE_KEY, JSON.stringify(valid));
    stop = followStoredQueue();
    expect(useAppStore.getState().dismissed).toEqual({ id: 7, seq: 41 });
  });

  it('removes a value it cannot use and starts empty', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    localStorage.setItem(STORED_QUEUE_KEY, '{"queue": 3}');
    stop = followStoredQueue();
    expect(localStorage.getItem(STORED_QUEUE_KEY)).toBeNull();
    expect(useAppStore.getState().queue).toEqual({ movies: [], seasons: [] });
  });

  it('stores changes of the queue and of the dismissed summary, and nothing of a batch', () => {
    stop = followStoredQueue();
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    useAppStore.getState().addMovie(movie);
    expect(parseStoredQueue(localStorage.getItem(STORED_QUEUE_KEY))).toEqual({
      queue: { movies: [movie], seasons: [] },
      dismissed: null,
    });
    useAppStore.getState().updateBatch({ running: true, progress: { 'movie-1': { pct: 20, status: 'copying' } } });
    expect(setItem).toHaveBeenCalledOnce();
    useAppStore.setState({ dismissed: { id: 3, seq: 9 } });
    expect(setItem).toHaveBeenCalledTimes(2);
    expect(parseStoredQueue(localStorage.getItem(STORED_QUEUE_KEY))!.dismissed).toEqual({ id: 3, seq: 9 });
  });
});
