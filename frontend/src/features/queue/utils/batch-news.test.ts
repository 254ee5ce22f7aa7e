import { describe, expect, it } from 'vitest';

import { batchNews } from '@/features/queue/utils/batch-news';
import { type CopyBatch, type CopyQueue, IDLE_BATCH, type ProgressEntry } from '@/stores/app-store';
import type { EpisodeRecord, MovieRecord } from '@/types/records';

const queue: CopyQueue = {
  movies: [{ id: 1, title: 'Heat' } as MovieRecord],
  seasons: [
    {
      seriesId: 5,
      seriesTitle: 'Dark',
      tvdbId: 500,
      seasonNumber: 1,
      unwatchedOnly: false,
      episodes: [{ id: 51, seasonNumber: 1, episodeNumber: 2 } as EpisodeRecord],
    },
  ],
};
const items = [
  { id: 'movie-1', size: 10 },
  { id: 'ep-51', size: 10 },
];
const batch = (running: boolean, progress: Record<string, ProgressEntry> = {}): CopyBatch => ({
  ...IDLE_BATCH,
  running,
  items,
  progress,
});
const done: ProgressEntry = { pct: 100, status: 'done' };
const failed = (message?: string): ProgressEntry => ({ pct: 0, status: 'error', message });

describe('batchNews', () => {
  it.each<[string, CopyBatch, CopyBatch, string[]]>([
    ['a start', IDLE_BATCH, batch(true), ['Copy started: 2 files.']],
    ['a percentage', batch(true), batch(true, { 'movie-1': { pct: 40, status: 'copying' } }), []],
    ['a file done', batch(true), batch(true, { 'movie-1': done }), []],
    [
      'a movie that failed',
      batch(true),
      batch(true, { 'movie-1': failed('Source file not found: /x') }),
      ['Heat failed: Source file not found: /x.'],
    ],
    ['an episode that failed, once', batch(true), batch(true, { 'ep-51': failed() }), ['Dark S01E02 failed.']],
    ['a failure told before', batch(true, { 'ep-51': failed() }), batch(true, { 'ep-51': failed() }), []],
    [
      'the end of a whole batch',
      batch(true, { 'movie-1': done }),
      batch(false, { 'movie-1': done, 'ep-51': { pct: 100, status: 'skipped' } }),
      ['Copy finished: 1 of 2 files copied, 1 skipped, 0 failed.'],
    ],
    [
      'a stop midway',
      batch(true, { 'movie-1': { pct: 40, status: 'copying' } }),
      batch(false, { 'movie-1': { pct: 40, status: 'copying' } }),
      ['Copy stopped: 0 of 2 files copied, 0 skipped, 0 failed.'],
    ],
  ])('%s', (_, before, after, news) => {
    expect(batchNews(before, after, queue)).toEqual(news);
  });

  it('names a file the queue no longer holds "A file"', () => {
    expect(batchNews(batch(true), batch(true, { 'movie-9': failed() }), queue)).toEqual(['A file failed.']);
  });
});
