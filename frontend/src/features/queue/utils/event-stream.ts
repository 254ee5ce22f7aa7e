import type { ProgressEntry } from '@/stores/app-store';
import type { QueueEvent, StoppingEvent } from '@/types/api';

const DATA_PREFIX = 'data: ';

// Reads a copy stream's events as they arrive (`E`: the events that stream carries). Bytes are decoded in streaming mode, so a character
// split between chunks comes out whole, and a line split between chunks waits for its end. Only
// "data: " lines are events; text after the last line feed is dropped when the stream ends. A line
// that is not JSON throws, after the events before it were handed on.
export async function readEvents<E = QueueEvent>(body: ReadableStream<Uint8Array>, onEvent: (event: E) => void) {
  const reader = body.getReader();
  const decoder = new TextDecoder();
  let buffer = '';
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return;
    buffer += decoder.decode(value, { stream: true });
    const lines = buffer.split('\n');
    buffer = lines.pop()!;
    for (const line of lines) {
      if (line.startsWith(DATA_PREFIX)) onEvent(JSON.parse(line.slice(DATA_PREFIX.length)) as E);
    }
  }
}

// The progress entry an event gives its item, or null for events that change none ("complete",
// "stopping").
export function progressEntry(event: QueueEvent | StoppingEvent): ProgressEntry | null {
  switch (event.type) {
    case 'start':
      return { pct: 0, status: 'copying' };
    case 'convert':
      return { pct: 0, status: 'converting' };
    // A conversion's progress carries its pace; applyEvent keeps an item converting until its end
    // when one of its progress events comes without.
    case 'progress':
      return event.speed === undefined && event.seconds_left === undefined
        ? { pct: event.percent, status: 'copying' }
        : {
            pct: event.percent,
            status: 'converting',
            ...(event.speed !== undefined && { speed: event.speed }),
            ...(event.seconds_left !== undefined && { secondsLeft: event.seconds_left }),
          };
    case 'verify':
      return { pct: 100, status: 'verifying' };
    case 'done':
      return { pct: 100, status: 'done' };
    case 'skipped':
      return { pct: 100, status: 'skipped' };
    case 'error':
      return { pct: 0, status: 'error', message: event.message };
    default:
      return null;
  }
}
