import { describe, expect, it } from 'vitest';

import { smoothedSpeed, summariseBatch, trimSamples } from '@/features/queue/utils/batch-progress';
import type { ProgressEntry } from '@/stores/app-store';

const items = [
  { id: 'movie-1', size: 4000 },
  { id: 'movie-2', size: 2000 },
  { id: 'ep-3', size: 1000 },
  { id: 'ep-4', size: 3000 },
];

const copying = (pct: number): ProgressEntry => ({ pct, status: 'copying' });
const done: ProgressEntry = { pct: 100, status: 'done' };
const skipped: ProgressEntry = { pct: 100, status: 'skipped' };
const failed: ProgressEntry = { pct: 0, status: 'error', message: 'boom' };

describe('summariseBatch', () => {
  it.each<[string, Record<string, ProgressEntry>, object]>([
    ['before any event', {}, { done: 0, skipped: 0, failed: 0, totalBytes: 10000, copiedBytes: 0 }],
    [
      'an item under way counts its share',
      { 'movie-1': copying(25) },
      { done: 0, skipped: 0, failed: 0, totalBytes: 10000, copiedBytes: 1000 },
    ],
    [
      'skipped and failed items leave the bytes to copy',
      { 'movie-1': skipped, 'movie-2': failed, 'ep-3': done, 'ep-4': copying(50) },
      { done: 1, skipped: 1, failed: 1, totalBytes: 4000, copiedBytes: 2500 },
    ],
    [
      'all done',
      { 'movie-1': done, 'movie-2': done, 'ep-3': done, 'ep-4': done },
      { done: 4, skipped: 0, failed: 0, totalBytes: 10000, copiedBytes: 10000 },
    ],
    [
      'an entry of an item outside the batch changes nothing',
      { 'movie-9': done },
      { done: 0, skipped: 0, failed: 0, totalBytes: 10000, copiedBytes: 0 },
    ],
  ])('%s', (_case, progress, expected) => {
    expect(summariseBatch(items, progress)).toEqual({ files: 4, ...expected });
  });
});

describe('speed', () => {
  const samples = [
    { at: 0, bytes: 0 },
    { at: 2000, bytes: 100e6 },
    { at: 6000, bytes: 500e6 },
    { at: 8000, bytes: 700e6 },
  ];

  it.each([
    ['the window starts at the last sample before it', 8000, 600e6 / 6],
    ['a stall slows it down, measured up to now', 12000, 200e6 / 6],
    ['nothing for the whole window', 20000, 0],
    ['under a second after the start', 500, null],
  ])('%s', (_case, now, expected) => {
    expect(smoothedSpeed(samples, now)).toBe(expected);
  });

  it('trims samples that no longer matter', () => {
    expect(trimSamples(samples, 8000)).toEqual(samples.slice(1));
    expect(trimSamples(samples, 13000)).toEqual(samples.slice(3));
    expect(trimSamples([], 1)).toEqual([]);
  });
});
