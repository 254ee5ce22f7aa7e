// The backend's batch routes over the fetch stub, for the panel's tests: a record read by
// GET /api/queue/batch (a 404 before any batch), a start that makes a running record of the
// request's items, and event streams the test feeds one event at a time.
import { act } from '@testing-library/react';

import { json, requests, route } from '@/testing/fetch-stub';
import type { BatchEvent, BatchItemRecord, BatchRecord, ItemOutcome, QueueRequest } from '@/types/api';

const OUTCOMES: ItemOutcome[] = ['pending', 'copying', 'copied', 'skipped', 'failed', 'stopped'];

const sum = (items: BatchItemRecord[], pick: (item: BatchItemRecord) => number) =>
  items.reduce((total, item) => total + pick(item), 0);

export const itemRecord = (
  id: string,
  label: string,
  outcome: ItemOutcome = 'pending',
  more: Partial<BatchItemRecord> = {},
): BatchItemRecord => {
  const total = more.total_bytes ?? 1e9;
  return {
    id,
    label,
    dest_path: `/mnt/usb/${label}.mkv`,
    total_bytes: total,
    copied_bytes: outcome === 'copied' ? total : 0,
    outcome,
    ...more,
  };
};

// A record with its counts and byte sums taken from its items.
export function batchRecord(items: BatchItemRecord[], more: Partial<BatchRecord> = {}): BatchRecord {
  return {
    id: 7,
    state: 'running',
    stop_requested: false,
    started_at: '2027-01-03T15:04:05Z',
    seq: 0,
    total_bytes: sum(items, ({ total_bytes }) => total_bytes),
    copied_bytes: sum(items, ({ copied_bytes }) => copied_bytes),
    counts: Object.fromEntries(
      OUTCOMES.map((outcome) => [outcome, items.filter((item) => item.outcome === outcome).length]),
    ) as BatchRecord['counts'],
    items,
    ...more,
  };
}

const encoder = new TextEncoder();
// Lets the page read what was sent: the reads and the requests after them run in later tasks.
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

// The stream of batch `id`'s events after `after`, answered once; aborting the request breaks it
// off, as fetch does. `opened` settles when the page has asked for it.
export function eventStream(after: number, id: number) {
  let controller!: ReadableStreamDefaultController<Uint8Array>;
  const body = new ReadableStream<Uint8Array>({ start: (c) => void (controller = c) });
  let seq = after;
  let markOpened!: () => void;
  const opened = new Promise<void>((resolve) => (markOpened = resolve));
  route(`GET /api/queue/events?after=${after}&batch=${id}`, () => {
    const signal = requests.at(-1)!.signal;
    signal?.addEventListener('abort', () => controller.error(signal.reason));
    markOpened();
    return new Response(body, { headers: { 'Content-Type': 'text/event-stream' } });
  });
  const send = (event: Record<string, unknown>) =>
    act(async () => {
      const numbered = { ...event, seq: ++seq } as BatchEvent;
      controller.enqueue(encoder.encode(`data: ${JSON.stringify(numbered)}\n\n`));
      await settle();
    });
  return {
    opened,
    get seq() {
      return seq;
    },
    send,
    // The connection closed, with or without the closing event before.
    end: () =>
      act(async () => {
        controller.close();
        await settle();
      }),
    // The connection lost mid-stream.
    break: (error: Error) =>
      act(async () => {
        controller.error(error);
        await settle();
      }),
  };
}

export type EventStream = ReturnType<typeof eventStream>;

// The backend's batch, starting from `initial` (none when null). `sizes` are the bytes of the
// items a start makes (1 GB where not given); each start opens the stream of its events.
export function fakeBatchBackend(initial: BatchRecord | null = null, sizes: Record<string, number> = {}) {
  let current = initial;
  let nextId = (initial?.id ?? 6) + 1;
  let waiting: ((stream: EventStream) => void)[] = [];
  const answer = (items: boolean) =>
    current ? json(items ? current : { ...current, items: [] }) : json({ detail: 'No batch has run yet' }, 404);
  route('GET /api/queue/batch', () => answer(true));
  route('GET /api/queue/batch?items=false', () => answer(false));
  route('POST /api/queue/batch', () => {
    const request = JSON.parse(requests.at(-1)!.body!) as QueueRequest;
    const items = request.items.map(({ id, label }) =>
      itemRecord(id, label, 'pending', { total_bytes: sizes[id] ?? 1e9 }),
    );
    current = batchRecord(items, { id: nextId++ });
    const stream = eventStream(0, current.id);
    waiting.forEach((resolve) => resolve(stream));
    waiting = [];
    return json({ id: current.id });
  });
  return {
    // The stream of the next batch started.
    nextStart: () => new Promise<EventStream>((resolve) => waiting.push(resolve)),
    get record() {
      return current!;
    },
    set(record: BatchRecord | null) {
      current = record;
    },
    // The stream the page asks for next: the current batch's events after its record's number.
    follow: () => eventStream(current!.seq, current!.id),
    // The batch ends `state` with `outcomes` (copied where not given): the record says so, then
    // the stream sends its closing event and ends.
    async finish(
      stream: EventStream,
      {
        state = 'done',
        stopped,
        outcomes = {},
      }: {
        state?: BatchRecord['state'];
        stopped?: string;
        outcomes?: Record<string, Partial<BatchItemRecord>>;
      } = {},
    ) {
      const items = current!.items.map((item) => {
        const outcome = outcomes[item.id] ?? { outcome: 'copied' };
        const copied = outcome.outcome === 'copied' ? item.total_bytes : 0;
        return { ...item, copied_bytes: copied, ...outcome };
      });
      current = batchRecord(items, {
        id: current!.id,
        state,
        started_at: current!.started_at,
        ended_at: '2027-01-03T15:09:00Z',
        seq: stream.seq + 1,
        ...(stopped !== undefined && { stopped }),
      });
      await stream.send({ type: 'complete', ...(stopped !== undefined && { stopped }) });
      await stream.end();
    },
  };
}
