import { describe, expect, it } from 'vitest';

import { batchOutcome, endingLine, notificationOf, outcomeFigures } from '@/features/queue/utils/batch-ending';
import type { BatchEnding, ProgressEntry } from '@/stores/app-store';

const items = ['movie-1', 'movie-2', 'ep-3', 'ep-4', 'ep-5'].map((id) => ({ id, label: id.toUpperCase(), size: 1 }));

const done: ProgressEntry = { pct: 100, status: 'done' };
const skipped: ProgressEntry = { pct: 100, status: 'skipped' };
const failed = (message: string): ProgressEntry => ({ pct: 0, status: 'error', message });

const STOPPED: BatchEnding = { state: 'stopped', reason: 'Stopped on request' };
const GONE: BatchEnding = { state: 'failed', reason: 'The drive that held /m is no longer there' };
const INTERRUPTED: BatchEnding = { state: 'interrupted', reason: 'The backend stopped while the batch ran' };

describe('batchOutcome', () => {
  it.each<[string, Record<string, ProgressEntry>, object, string[]]>([
    ['before any event', {}, { copied: 0, skipped: 0, failed: 0, notCopied: 5 }, []],
    [
      'a run-through',
      { 'movie-1': done, 'movie-2': skipped, 'ep-3': done, 'ep-4': done, 'ep-5': skipped },
      { copied: 3, skipped: 2, failed: 0, notCopied: 0 },
      [],
    ],
    [
      'failures come first, in batch order, then the files a stop left',
      {
        'movie-1': { pct: 40, status: 'stopped', message: 'Stopped on request' },
        'movie-2': failed('Source file not found: /a'),
        'ep-3': done,
        'ep-4': failed('Permission denied'),
      },
      { copied: 1, skipped: 0, failed: 2, notCopied: 2 },
      ['MOVIE-2 error', 'EP-4 error', 'MOVIE-1 stopped'],
    ],
    ['entries of items outside the batch count nowhere', { 'movie-9': done }, { copied: 0, notCopied: 5 }, []],
  ])('%s', (_case, progress, figures, notes) => {
    const outcome = batchOutcome(items, progress);
    expect(outcome).toMatchObject(figures);
    expect(outcome.notes.map(({ label, status }) => `${label} ${status}`)).toEqual(notes);
  });
});

describe('outcomeFigures', () => {
  const outcome = batchOutcome(items, { 'movie-1': done, 'movie-2': { pct: 3, status: 'stopped' } });
  it('writes every count in the summary, and only those that say something in a notification', () => {
    expect(outcomeFigures(outcome, true)).toEqual(['1 copied', '0 skipped', '0 failed', '4 not copied']);
    expect(outcomeFigures(outcome)).toEqual(['1 copied', '0 failed', '4 not copied']);
  });
});

describe('how a batch ended, in words', () => {
  const outcome = batchOutcome(items, {
    'movie-1': done,
    'movie-2': done,
    'ep-3': skipped,
    'ep-4': failed('x'),
  });
  it.each<[BatchEnding, string, { title: string; body?: string }]>([
    [
      { state: 'done' },
      'The batch ran to its end; 2 files not copied',
      { title: 'Wayfold: 2 copied, 1 skipped, 1 failed, 1 not copied' },
    ],
    [
      STOPPED,
      'Stopped on request',
      { title: 'Wayfold: stopped, 2 copied, 1 skipped, 1 failed, 1 not copied', body: 'Stopped on request' },
    ],
    [
      GONE,
      'Stopped: The drive that held /m is no longer there',
      {
        title: 'Wayfold: stopped, 2 copied, 1 skipped, 1 failed, 1 not copied',
        body: 'The drive that held /m is no longer there',
      },
    ],
    [
      INTERRUPTED,
      'Interrupted: The backend stopped while the batch ran',
      {
        title: 'Wayfold: interrupted, 2 copied, 1 skipped, 1 failed, 1 not copied',
        body: 'The backend stopped while the batch ran',
      },
    ],
    [{ state: 'stopped' }, 'Stopped', { title: 'Wayfold: stopped, 2 copied, 1 skipped, 1 failed, 1 not copied' }],
  ])('%o', (ending, line, notification) => {
    expect(endingLine(ending, outcome)).toBe(line);
    expect(notificationOf(ending, outcome)).toEqual(notification);
  });

  it.each<[string, BatchEnding, string]>([
    ['every file copied or skipped', { state: 'done' }, 'All copies are on the drive'],
    ['a reason that says it stopped', { state: 'failed', reason: 'stopped by the system' }, 'stopped by the system'],
  ])('says "%s" once', (_, ending, line) => {
    const all = batchOutcome(items.slice(0, 2), { 'movie-1': done, 'movie-2': skipped });
    expect(endingLine(ending, all)).toBe(line);
  });

  it('writes a plain run-through as "<n> copied, <n> failed"', () => {
    const run = batchOutcome(items.slice(0, 2), { 'movie-1': done, 'movie-2': failed('x') });
    expect(notificationOf({ state: 'done' }, run)).toEqual({ title: 'Wayfold: 1 copied, 1 failed' });
  });
});
