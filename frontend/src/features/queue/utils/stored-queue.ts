import { settleProgress } from '@/features/queue/utils/batch-ending';
import {
  type BatchEnding,
  type BatchItem,
  type CopyBatch,
  type CopyQueue,
  IDLE_BATCH,
  type ProgressEntry,
  useAppStore,
} from '@/stores/app-store';

// The queue and the last batch's outcomes, kept across restarts. A new shape takes a new key.
export const STORED_QUEUE_KEY = 'wayfold.queue.v1';

export interface StoredBatch {
  items: BatchItem[];
  progress: Record<string, ProgressEntry>;
  // Null when the page went away while the batch ran.
  ending: BatchEnding | null;
  source: CopyQueue;
}

export interface StoredQueue {
  queue: CopyQueue;
  lastBatch: StoredBatch | null;
}

// What the summary says of a batch whose page went away before its end.
export const LEFT_DURING_BATCH = 'the page was closed while the copy ran';

type Check = (value: unknown) => boolean;

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const isNumber: Check = (value) => typeof value === 'number' && Number.isFinite(value);
const isText: Check = (value) => typeof value === 'string';
const isFlag: Check = (value) => typeof value === 'boolean';
const optional =
  (check: Check): Check =>
  (value) =>
    value === undefined || check(value);
const listOf =
  (check: Check): Check =>
  (value) =>
    Array.isArray(value) && value.every(check);
const mapOf =
  (check: Check): Check =>
  (value) =>
    isObject(value) && Object.values(value).every(check);
const oneOf =
  (...allowed: string[]): Check =>
  (value) =>
    typeof value === 'string' && allowed.includes(value);
// An object with at least these fields; others are kept as they are.
const record =
  (fields: Record<string, Check>): Check =>
  (value) =>
    isObject(value) && Object.entries(fields).every(([name, check]) => check(value[name]));

// The fields the queue, its requests and its entries read.
const isMovie = record({ id: isNumber, title: isText, tmdbId: isNumber, filePath: isText, fileSizeBytes: isNumber });
const isEpisode = record({
  id: isNumber,
  seasonNumber: isNumber,
  episodeNumber: isNumber,
  filePath: isText,
  fileSizeBytes: isNumber,
});
const isSelection = record({
  seriesId: isNumber,
  seriesTitle: isText,
  tvdbId: isNumber,
  seasonNumber: isNumber,
  unwatchedOnly: isFlag,
  episodes: listOf(isEpisode),
});
const isQueue = record({ movies: listOf(isMovie), seasons: listOf(isSelection) });
const isEntry = record({
  pct: isNumber,
  status: oneOf('copying', 'verifying', 'done', 'skipped', 'error', 'stopped', 'interrupted'),
  message: optional(isText),
});
const isEnding: Check = (value) =>
  record({ kind: oneOf('complete') })(value) ||
  record({ kind: oneOf('stopped'), reason: isText })(value) ||
  record({ kind: oneOf('failed'), error: isText })(value);
const isBatch = record({
  items: listOf(record({ id: isText, label: isText, size: isNumber })),
  progress: mapOf(isEntry),
  ending: (value) => value === null || isEnding(value),
  source: isQueue,
});
const isStoredQueue = record({ queue: isQueue, lastBatch: (value) => value === null || isBatch(value) });

// The stored value, or null when there is none or it cannot be used (said on the console).
export function parseStoredQueue(text: string | null): StoredQueue | null {
  if (text === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (error) {
    console.warn('Stored queue dropped: not JSON', error);
    return null;
  }
  if (!isStoredQueue(value)) {
    console.warn('Stored queue dropped: unexpected shape', value);
    return null;
  }
  return value as StoredQueue;
}

export function storedQueueOf(queue: CopyQueue, batch: CopyBatch): StoredQueue {
  const { items, progress, ending, source } = batch;
  return { queue, lastBatch: items.length > 0 ? { items, progress, ending, source } : null };
}

// The batch as the panel shows it after a restart: ended, with nothing left under way.
export function restoredBatch({ items, progress, ending, source }: StoredBatch): CopyBatch {
  const end = ending ?? { kind: 'failed', error: LEFT_DURING_BATCH };
  return { ...IDLE_BATCH, items, progress: settleProgress(progress, end), ending: end, source };
}

// Files started and files ended: a page closed mid-file comes back knowing which one was under way.
const milestones = (progress: Record<string, ProgressEntry>) => {
  const entries = Object.values(progress);
  return entries.length + entries.filter(({ status }) => status !== 'copying' && status !== 'verifying').length;
};

// Puts the stored queue back into the store, then keeps storing it: at every change of the queue
// and, for a batch, at its start, at each file's start and outcome and at its end (not at each percent).
export function followStoredQueue() {
  let storage: Storage;
  let text: string | null;
  try {
    storage = window.localStorage;
    text = storage.getItem(STORED_QUEUE_KEY);
  } catch (error) {
    // Storage refused (a private window, a host that forbids it): the queue lasts as long as the page.
    console.warn('Stored queue unreadable', error);
    return () => {};
  }
  const stored = parseStoredQueue(text);
  if (stored) {
    useAppStore.setState({
      queue: stored.queue,
      ...(stored.lastBatch && { batch: restoredBatch(stored.lastBatch) }),
    });
  } else if (text !== null) {
    storage.removeItem(STORED_QUEUE_KEY);
  }
  return useAppStore.subscribe(({ queue, batch }, previous) => {
    const changed =
      queue !== previous.queue ||
      batch.items !== previous.batch.items ||
      batch.ending !== previous.batch.ending ||
      (batch.progress !== previous.batch.progress &&
        milestones(batch.progress) !== milestones(previous.batch.progress));
    if (!changed) return;
    try {
      storage.setItem(STORED_QUEUE_KEY, JSON.stringify(storedQueueOf(queue, batch)));
    } catch (error) {
      console.warn('Queue not stored', error);
    }
  });
}
