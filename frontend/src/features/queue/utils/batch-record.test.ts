import { describe, expect, it } from 'vitest';

import { batchRecord, itemRecord } from '@/features/queue/testing/batch-backend';
import { applyEvent, batchOfRecord, endingOf, entryOf } from '@/features/queue/utils/batch-record';
import { type CopyBatch, IDLE_BATCH, type ProgressEntry } from '@/stores/app-store';
import type { BatchEvent, BatchItemRecord } from '@/types/api';

const item = (more: Partial<BatchItemRecord>) => itemRecord('movie-1', 'Heat', more.outcome, more);

describe('entryOf', () => {
  it.each<[string, Partial<BatchItemRecord>, ProgressEntry | null]>([
    ['not begun', { outcome: 'pending' }, null],
    ['under way', { outcome: 'copying', copied_bytes: 25e7 }, { pct: 25, status: 'copying' }],
    ['read back', { outcome: 'copying', copied_bytes: 1e9, verifying: true }, { pct: 100, status: 'verifying' }],
    [
      'under conversion, its share of the estimate',
      { outcome: 'copying', convert: '720p', converting: true, total_bytes: 2e9, copied_bytes: 5e8 },
      { pct: 25, status: 'converting' },
    ],
    [
      'converted, being read back',
      { outcome: 'copying', convert: '720p', converting: false, copied_bytes: 1e9, verifying: true },
      { pct: 100, status: 'verifying' },
    ],
    ['an empty file under way', { outcome: 'copying', total_bytes: 0 }, { pct: 0, status: 'copying' }],
    ['copied', { outcome: 'copied' }, { pct: 100, status: 'done' }],
    ['skipped', { outcome: 'skipped' }, { pct: 100, status: 'skipped' }],
    [
      'failed, with its message',
      { outcome: 'failed', message: 'Disk full' },
      { pct: 0, status: 'error', message: 'Disk full' },
    ],
    [
      'stopped mid-file',
      { outcome: 'stopped', copied_bytes: 4e8, message: 'Stopped: the unfinished copy was removed' },
      { pct: 40, status: 'stopped', message: 'Stopped: the unfinished copy was removed' },
    ],
    ['stopped before it began', { outcome: 'stopped' }, null],
  ])('%s', (_case, more, entry) => {
    expect(entryOf(item(more))).toEqual(entry);
  });
});

const running = batchRecord(
  [
    itemRecord('movie-1', 'Heat', 'copied'),
    itemRecord('movie-2', 'Ran', 'copying', { copied_bytes: 5e8 }),
    itemRecord('ep-51', 'Dark S01E01'),
  ],
  { seq: 12 },
);

describe('batchOfRecord', () => {
  it('reads a batch found running: its items, progress, the file under way and what is left', () => {
    expect(batchOfRecord(running, IDLE_BATCH, 5_000)).toMatchObject({
      id: 7,
      seq: 12,
      running: true,
      items: [
        { id: 'movie-1', label: 'Heat', size: 1e9 },
        { id: 'movie-2', label: 'Ran', size: 1e9 },
        { id: 'ep-51', label: 'Dark S01E01', size: 1e9 },
      ],
      progress: { 'movie-1': { pct: 100, status: 'done' }, 'movie-2': { pct: 50, status: 'copying' } },
      current: 'movie-2',
      samples: [{ at: 5_000, bytes: 1.5e9 }],
      stopping: null,
      ending: null,
      left: 1,
      source: null,
    });
  });

  it("keeps what the record does not hold while it is the same batch, and nothing of another's", () => {
    const source = { movies: [], seasons: [] };
    const mine: CopyBatch = {
      ...IDLE_BATCH,
      id: 7,
      running: true,
      startedAt: 1_000,
      samples: [{ at: 1_000, bytes: 0 }],
      stopping: 'after_current',
      source,
    };
    const stopping = { ...running, stop_requested: true };
    expect(batchOfRecord(stopping, mine, 2_000)).toMatchObject({
      startedAt: 1_000,
      samples: [
        { at: 1_000, bytes: 0 },
        { at: 2_000, bytes: 1.5e9 },
      ],
      stopping: 'after_current',
      source,
    });
    // Another batch: its start by the backend's clock (never later than now), a stop of unknown
    // kind read as "now".
    const other = batchOfRecord({ ...stopping, id: 8 }, mine, Date.parse('2027-01-03T15:05:00Z'));
    expect(other).toMatchObject({ startedAt: Date.parse('2027-01-03T15:04:05Z'), stopping: 'now', source: null });
    expect(batchOfRecord({ ...stopping, id: 8 }, mine, 3_000).startedAt).toBe(3_000);
  });

  it.each<[string, Partial<typeof running>, object]>([
    ['a run-through', { state: 'done' }, { state: 'done' }],
    ['a stop', { state: 'stopped', stopped: 'Stopped on request' }, { state: 'stopped', reason: 'Stopped on request' }],
    [
      'a backend that stopped under it',
      { state: 'interrupted', stopped: 'The backend stopped while the batch ran' },
      { state: 'interrupted', reason: 'The backend stopped while the batch ran' },
    ],
  ])('reads the end of %s, with nothing under way and no speed', (_case, more, ending) => {
    const ended = batchOfRecord({ ...running, ...more }, IDLE_BATCH, 5_000);
    expect(ended).toMatchObject({ running: false, ending, samples: [], stopping: null });
    expect(endingOf({ ...running, ...more })).toEqual(ending);
  });
});

const event = (fields: Record<string, unknown>, seq: number) => ({ ...fields, seq }) as BatchEvent;

describe('applyEvent', () => {
  const following: CopyBatch = { ...batchOfRecord(running, IDLE_BATCH, 0), current: 'movie-2' };

  it('applies each event once, in its number', () => {
    expect(applyEvent(following, event({ type: 'done', id: 'movie-2' }, 12), 1_000)).toBeNull();
    const update = applyEvent(following, event({ type: 'done', id: 'movie-2' }, 13), 1_000)!;
    expect(update).toMatchObject({ seq: 13, current: null, progress: { 'movie-2': { pct: 100, status: 'done' } } });
    expect(update.samples!.at(-1)).toEqual({ at: 1_000, bytes: 2e9 });
  });

  it.each<[string, Record<string, unknown>, Partial<CopyBatch>, Partial<CopyBatch>]>([
    ['a stop asked for', { type: 'stopping', when: 'after_current' }, {}, { seq: 13, stopping: 'after_current' }],
    ['the closing event, which leaves the end to the record', { type: 'complete' }, {}, { seq: 13 }],
    [
      'the file under way failing under a stop asked for now: it was stopped',
      { type: 'error', id: 'movie-2', message: 'Stopped: the unfinished copy was removed' },
      { stopping: 'now' },
      {
        progress: expect.objectContaining({
          'movie-2': { pct: 0, status: 'stopped', message: 'Stopped: the unfinished copy was removed' },
        }) as CopyBatch['progress'],
      },
    ],
    [
      'another file failing under a stop: it failed',
      { type: 'error', id: 'ep-51', message: 'Disk full' },
      { stopping: 'now' },
      {
        progress: expect.objectContaining({
          'ep-51': { pct: 0, status: 'error', message: 'Disk full' },
        }) as CopyBatch['progress'],
      },
    ],
  ])('%s', (_case, fields, before, expected) => {
    expect(applyEvent({ ...following, ...before }, event(fields, 13), 1_000)).toMatchObject(expected);
  });

  it('keeps a file converting until its end, through the progress that comes without a pace', () => {
    let batch = following;
    const apply = (fields: Record<string, unknown>) => {
      batch = { ...batch, ...applyEvent(batch, event(fields, batch.seq + 1), 1_000) };
      return batch.progress[fields.id as string];
    };
    expect(apply({ type: 'convert', id: 'movie-2' })).toEqual({ pct: 0, status: 'converting' });
    expect(batch.current).toBe('movie-2');
    expect(apply({ type: 'progress', id: 'movie-2', percent: 40, speed: 2.5, seconds_left: 90 })).toEqual({
      pct: 40,
      status: 'converting',
      speed: 2.5,
      secondsLeft: 90,
    });
    expect(apply({ type: 'progress', id: 'movie-2', percent: 41 })).toEqual({ pct: 41, status: 'converting' });
    expect(batch.current).toBe('movie-2');
    expect(apply({ type: 'done', id: 'movie-2' })).toEqual({ pct: 100, status: 'done' });
    // The next file is copied as it is: its progress is a copy's again.
    apply({ type: 'start', id: 'ep-51', label: 'Dark S01E01' });
    expect(apply({ type: 'progress', id: 'ep-51', percent: 10 })).toEqual({ pct: 10, status: 'copying' });
  });
});

describe('a converted batch read from its record', () => {
  it('keeps the size each item is converted to, for the summary and the history', () => {
    const record = batchRecord([
      itemRecord('movie-1', 'Heat', 'copied', { convert: '720p', total_bytes: 37e8 }),
      itemRecord('movie-2', 'Ran', 'copying', {
        convert: '480p',
        converting: true,
        total_bytes: 1e9,
        copied_bytes: 3e8,
      }),
      itemRecord('ep-51', 'Dark S01E01'),
    ]);
    expect(batchOfRecord(record, IDLE_BATCH, 5_000)).toMatchObject({
      items: [
        { id: 'movie-1', size: 37e8, convert: '720p' },
        { id: 'movie-2', size: 1e9, convert: '480p' },
        { id: 'ep-51', size: 1e9 },
      ],
      progress: { 'movie-2': { pct: 30, status: 'converting' } },
      current: 'movie-2',
    });
    expect(batchOfRecord(record, IDLE_BATCH, 5_000).items[2]).not.toHaveProperty('convert');
  });
});
