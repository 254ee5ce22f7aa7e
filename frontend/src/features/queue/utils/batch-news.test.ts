import { describe, expect, it } from 'vitest';

import { batchNews } from '@/features/queue/utils/batch-news';
import { type BatchEnding, type CopyBatch, IDLE_BATCH, type ProgressEntry } from '@/stores/app-store';

const items = [
  { id: 'movie-1', label: 'Heat', size: 10 },
  { id: 'ep-51', label: 'Dark S01E02', size: 10 },
];
const batch = (
  running: boolean,
  progress: Record<string, ProgressEntry> = {},
  more: Partial<CopyBatch> = {},
): CopyBatch => ({ ...IDLE_BATCH, running, items, progress, ...more });
const ended = (ending: BatchEnding, progress: Record<string, ProgressEntry> = {}, more: Partial<CopyBatch> = {}) =>
  batch(false, progress, { ending, ...more });
const done: ProgressEntry = { pct: 100, status: 'done' };
const failed = (message?: string): ProgressEntry => ({ pct: 0, status: 'error', message });

describe('batchNews', () => {
  it.each<[string, CopyBatch, CopyBatch, string[]]>([
    ['a start', IDLE_BATCH, batch(true), ['Copy started: 2 files.']],
    ['a batch found under way', IDLE_BATCH, batch(true, {}, { id: 7, seq: 12 }), ['Copy under way: 2 files.']],
    [
      'a resume',
      ended({ state: 'interrupted' }, {}, { id: 7 }),
      batch(true, {}, { id: 7 }),
      ['Copy resumed: 2 files.'],
    ],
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
      ended({ state: 'done' }, { 'movie-1': done, 'ep-51': { pct: 100, status: 'skipped' } }),
      ['Copy finished: 1 of 2 files copied, 1 skipped, 0 failed.'],
    ],
    ['a stop asked for', batch(true), batch(true, {}, { stopping: 'now' }), ['Stopping the copy.']],
    [
      'a stop after the file asked for, once',
      batch(true),
      batch(true, {}, { stopping: 'after_current' }),
      ['The copy will stop after this file.'],
    ],
    ['a stop told before', batch(true, {}, { stopping: 'now' }), batch(true, {}, { stopping: 'now' }), []],
    [
      'a stop midway: the stopped file is not a failure',
      batch(true, { 'movie-1': { pct: 40, status: 'copying' } }, { stopping: 'now' }),
      ended({ state: 'stopped', reason: 'Stopped on request' }, { 'movie-1': { pct: 40, status: 'stopped' } }),
      ['Copy stopped on request. 0 of 2 files copied, 0 skipped, 0 failed.'],
    ],
    [
      'a drive that went',
      batch(true, { 'movie-1': done }),
      ended({ state: 'failed', reason: 'The drive that held /m is no longer there' }, { 'movie-1': done }),
      ['Copy stopped: The drive that held /m is no longer there. 1 of 2 files copied, 0 skipped, 0 failed.'],
    ],
    [
      'a backend that stopped while the batch ran',
      batch(true, { 'movie-1': done }),
      ended({ state: 'interrupted', reason: 'The backend stopped while the batch ran' }, { 'movie-1': done }),
      ['Copy interrupted: The backend stopped while the batch ran. 1 of 2 files copied, 0 skipped, 0 failed.'],
    ],
  ])('%s', (_, before, after, news) => {
    expect(batchNews(before, after)).toEqual(news);
  });

  it('names a file outside the batch "A file"', () => {
    expect(batchNews(batch(true), batch(true, { 'movie-9': failed() }))).toEqual(['A file failed.']);
  });
});
