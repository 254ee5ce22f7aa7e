import { describe, expect, it } from 'vitest';

import { progressEntry, readEvents } from '@/features/queue/utils/event-stream';
import type { QueueEvent } from '@/types/api';

const encoder = new TextEncoder();

const streamOf = (chunks: Uint8Array[]) =>
  new ReadableStream<Uint8Array>({
    start(controller) {
      chunks.forEach((chunk) => controller.enqueue(chunk));
      controller.close();
    },
  });

// Cuts the bytes of `text` at the given byte offsets.
function cut(text: string, offsets: number[]): Uint8Array[] {
  const bytes = encoder.encode(text);
  const bounds = [0, ...offsets, bytes.length];
  return bounds.slice(1).map((end, index) => bytes.slice(bounds[index], end));
}

async function eventsOf(chunks: Uint8Array[]) {
  const events: QueueEvent[] = [];
  await readEvents(streamOf(chunks), (event) => events.push(event));
  return events;
}

const WIRE =
  'data: {"type": "start", "id": "movie-7", "label": "Amélie 🎬"}\n\n' +
  'data: {"type": "progress", "id": "movie-7", "percent": 50}\n\n' +
  'data: {"type": "done", "id": "movie-7"}\n\n' +
  'data: {"type": "complete"}\n\n';

const EXPECTED: QueueEvent[] = [
  { type: 'start', id: 'movie-7', label: 'Amélie 🎬' },
  { type: 'progress', id: 'movie-7', percent: 50 },
  { type: 'done', id: 'movie-7' },
  { type: 'complete' },
];

const accent = encoder.encode(WIRE.slice(0, WIRE.indexOf('é'))).length;
const emoji = encoder.encode(WIRE.slice(0, WIRE.indexOf('🎬'))).length;

describe('readEvents', () => {
  it.each([
    ['one chunk', []],
    ['a line split in its middle', [20]],
    ['split just before a line feed', [WIRE.indexOf('\n')]],
    ['a two-byte character split between chunks', [accent + 1]],
    ['a four-byte character split in three', [emoji + 1, emoji + 3]],
    ['one byte per chunk', Array.from({ length: encoder.encode(WIRE).length - 1 }, (_, i) => i + 1)],
  ])('gives the same events for %s', async (_case, offsets) => {
    expect(await eventsOf(cut(WIRE, offsets))).toEqual(EXPECTED);
  });

  it('reads only "data: " lines and drops an unfinished last line', async () => {
    const wire =
      ': a comment\nevent: start\nid: 4\n\ndata:{"type": "done", "id": "no-space"}\n' +
      ' data: {"type": "done", "id": "indented"}\n' +
      'data: {"type": "skipped", "id": "movie-1"}\n\n' +
      'data: {"type": "done", "id": "unfinished"}';
    expect(await eventsOf(cut(wire, [30]))).toEqual([{ type: 'skipped', id: 'movie-1' }]);
  });

  it('hands on the events before a malformed line, then fails', async () => {
    const events: QueueEvent[] = [];
    const wire = 'data: {"type": "start", "id": "movie-1"}\ndata: {"type": \n';
    await expect(readEvents(streamOf(cut(wire, [])), (event) => events.push(event))).rejects.toThrow(SyntaxError);
    expect(events).toEqual([{ type: 'start', id: 'movie-1' }]);
  });
});

describe('progressEntry', () => {
  it.each<[QueueEvent, ReturnType<typeof progressEntry>]>([
    [
      { type: 'start', id: 'a', label: 'A' },
      { pct: 0, status: 'copying' },
    ],
    [
      { type: 'progress', id: 'a', percent: 67 },
      { pct: 67, status: 'copying' },
    ],
    [
      { type: 'convert', id: 'a' },
      { pct: 0, status: 'converting' },
    ],
    [
      { type: 'progress', id: 'a', percent: 42, speed: 3.14, seconds_left: 720 },
      { pct: 42, status: 'converting', speed: 3.14, secondsLeft: 720 },
    ],
    // ffmpeg may tell the time left before it knows the pace, and a pace of 0 at the very start.
    [
      { type: 'progress', id: 'a', percent: 1, seconds_left: 0 },
      { pct: 1, status: 'converting', secondsLeft: 0 },
    ],
    [
      { type: 'progress', id: 'a', percent: 1, speed: 0 },
      { pct: 1, status: 'converting', speed: 0 },
    ],
    [
      { type: 'done', id: 'a' },
      { pct: 100, status: 'done' },
    ],
    [
      { type: 'skipped', id: 'a' },
      { pct: 100, status: 'skipped' },
    ],
    [
      { type: 'error', id: 'a', message: 'Source file not found: /x' },
      { pct: 0, status: 'error', message: 'Source file not found: /x' },
    ],
    [{ type: 'complete' }, null],
    // A type a later backend may add.
    [JSON.parse('{"type": "something-new", "id": "a"}') as QueueEvent, null],
  ])('%o gives %o', (event, entry) => {
    expect(progressEntry(event)).toEqual(entry);
  });
});
