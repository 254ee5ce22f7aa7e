import { type CopyQueue, useAppStore } from '@/stores/app-store';

// The selection, and the summary the person dismissed, kept across restarts: the batches
// themselves are the backend's. The key stays while an earlier value still reads as this shape:
// one stored by an earlier page, which also held that page's last batch, gives its selection.
export const STORED_QUEUE_KEY = 'wayfold.queue.v1';

export interface StoredQueue {
  queue: CopyQueue;
  dismissed?: { id: number; seq: number } | null;
}

type Check = (value: unknown) => boolean;

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const isNumber: Check = (value) => typeof value === 'number' && Number.isFinite(value);
const isText: Check = (value) => typeof value === 'string';
const isFlag: Check = (value) => typeof value === 'boolean';
const listOf =
  (check: Check): Check =>
  (value) =>
    Array.isArray(value) && value.every(check);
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
const isDismissed = (value: unknown) =>
  value === undefined || value === null || record({ id: isNumber, seq: isNumber })(value);
const isStoredQueue = record({ queue: isQueue, dismissed: isDismissed });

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

// Puts the stored selection back into the store, then stores it again at every change of it or
// of the summary dismissed.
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
    useAppStore.setState({ queue: stored.queue, dismissed: stored.dismissed ?? null });
  } else if (text !== null) {
    storage.removeItem(STORED_QUEUE_KEY);
  }
  return useAppStore.subscribe(({ queue, dismissed }, previous) => {
    if (queue === previous.queue && dismissed === previous.dismissed) return;
    try {
      storage.setItem(STORED_QUEUE_KEY, JSON.stringify({ queue, dismissed } satisfies StoredQueue));
    } catch (error) {
      console.warn('Queue not stored', error);
    }
  });
}
