import { useEffect, useId, useState } from 'react';

import { Button } from '@/components/ui/button';
import { api } from '@/lib/api';
import { failureText } from '@/lib/api-client';
import type { BatchRecord, BatchState, ItemOutcome } from '@/types/api';
import { cn } from '@/utils/cn';
import { formatSeconds, formatSize, sentence } from '@/utils/format';

const STATE_WORD: Record<Exclude<BatchState, 'running'>, [string, string]> = {
  done: ['Done', 'text-success-text'],
  stopped: ['Stopped', 'text-warning'],
  failed: ['Failed', 'text-danger-text'],
  interrupted: ['Interrupted', 'text-warning'],
};

const OUTCOME_WORD: Record<ItemOutcome, [string, string]> = {
  pending: ['Not copied', 'text-dim'],
  copying: ['Under way', 'text-muted'],
  copied: ['Copied', 'text-success-text'],
  skipped: ['Skipped', 'text-muted'],
  failed: ['Failed', 'text-danger-text'],
  stopped: ['Stopped', 'text-warning'],
};

// When a batch began, in the person's own time zone and words.
const when = new Intl.DateTimeFormat(undefined, { dateStyle: 'medium', timeStyle: 'short' });
export const startedWhen = (record: BatchRecord) => when.format(new Date(record.started_at));

// How long it ran, when the record says when it ended.
function tookFor({ started_at, ended_at }: BatchRecord): string | null {
  if (ended_at === undefined) return null;
  const seconds = (Date.parse(ended_at) - Date.parse(started_at)) / 1000;
  return Number.isFinite(seconds) ? formatSeconds(seconds) : null;
}

export const historyCounts = ({ counts }: BatchRecord) =>
  `${counts.copied} copied · ${counts.skipped} skipped · ${counts.failed} failed`;

type Loaded = { batches: BatchRecord[] } | { error: string } | null;

// The batches that ended, newest first, as the backend keeps them: when each began, how it ended
// and its counts; one opens to its items and their messages. Read afresh each time it is shown.
export function BatchHistory() {
  const [loaded, setLoaded] = useState<Loaded>(null);
  const [attempt, setAttempt] = useState(0);
  const [open, setOpen] = useState<number | null>(null);
  useEffect(() => {
    let current = true;
    api.getHistory().then(
      ({ batches }) => current && setLoaded({ batches }),
      (error: unknown) => current && setLoaded({ error: failureText(error) }),
    );
    return () => {
      current = false;
    };
  }, [attempt]);

  return (
    <section aria-label="Batch history" className="min-h-0 flex-1 overflow-y-auto border-t border-line p-3 text-small">
      {loaded === null && <p className="text-dim">Loading the history…</p>}
      {loaded !== null && 'error' in loaded && (
        <div className="space-y-2">
          <p className="text-danger-text">The history could not be read: {loaded.error}</p>
          <Button variant="outline" size="sm" onClick={() => setAttempt((count) => count + 1)}>
            Try again
          </Button>
        </div>
      )}
      {loaded !== null && 'batches' in loaded && loaded.batches.length === 0 && (
        <p className="text-dim">No batch has ended yet</p>
      )}
      {loaded !== null && 'batches' in loaded && loaded.batches.length > 0 && (
        <ul aria-label="Past batches" className="space-y-2">
          {loaded.batches.map((record) => (
            <HistoryEntry
              key={record.id}
              record={record}
              open={open === record.id}
              onToggle={() => setOpen(open === record.id ? null : record.id)}
            />
          ))}
        </ul>
      )}
    </section>
  );
}

function HistoryEntry({ record, open, onToggle }: { record: BatchRecord; open: boolean; onToggle: () => void }) {
  const detailsId = useId();
  const [word, tone] = record.state === 'running' ? ['Running', 'text-accent-text'] : STATE_WORD[record.state];
  const began = startedWhen(record);
  const took = tookFor(record);
  return (
    <li aria-label={`Batch of ${began}`} className="rounded-control bg-surface">
      <button
        type="button"
        aria-expanded={open}
        aria-controls={detailsId}
        onClick={onToggle}
        className="focus-ring-inset w-full rounded-control px-2.5 py-2 text-left hover:bg-highlight"
      >
        <span className="flex items-baseline justify-between gap-2">
          <span className="font-semibold">{began}</span>
          <span className={cn('shrink-0 font-semibold', tone)}>{word}</span>
        </span>
        <span className="block text-caption text-muted">
          {historyCounts(record)} · {formatSize(record.copied_bytes)} of {formatSize(record.total_bytes)}
          {took !== null && ` · ${took}`}
        </span>
      </button>
      {open && (
        <div id={detailsId} className="space-y-1.5 border-t border-line px-2.5 py-2 text-caption">
          {record.stopped && <p className={tone}>{sentence(record.stopped)}</p>}
          <ul aria-label="Items" className="space-y-1">
            {record.items.map((item) => {
              const [outcome, outcomeTone] = OUTCOME_WORD[item.outcome];
              return (
                <li key={item.id} className="break-words">
                  <span className="flex justify-between gap-2">
                    <span className="min-w-0 truncate" title={item.label}>
                      {item.label}
                    </span>
                    <span className={cn('shrink-0', outcomeTone)}>
                      {outcome} · {formatSize(item.total_bytes)}
                      {item.convert !== undefined && ` · → ${item.convert}`}
                    </span>
                  </span>
                  {item.message && <span className={cn('block', outcomeTone)}>{sentence(item.message)}</span>}
                </li>
              );
            })}
          </ul>
        </div>
      )}
    </li>
  );
}
