import { statusText } from '@/features/queue/utils/conversion';
import type { ProgressEntry } from '@/stores/app-store';
import { cn } from '@/utils/cn';
import { sentence } from '@/utils/format';

const BAR_COLOUR: Partial<Record<ProgressEntry['status'], string>> = {
  error: 'bg-danger-bar',
  verifying: 'animate-pulse bg-warning',
  stopped: 'bg-warning',
};

// The status word's and message's colour: red for a failure, amber for a file a stop left
// unfinished.
export const statusTone = (status: ProgressEntry['status']) =>
  status === 'error' ? 'text-danger-text' : status === 'stopped' ? 'text-warning' : null;

// A 4 px bar filled to the entry's percentage; red for an error, pulsing amber while the copy is
// read back.
export function ProgressBar({ entry, label }: { entry: ProgressEntry; label: string }) {
  return (
    <div
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={entry.pct}
      className="h-1 overflow-hidden rounded-full bg-field"
    >
      <div
        className={cn('h-full rounded-full', BAR_COLOUR[entry.status] ?? 'bg-accent')}
        style={{ width: `${entry.pct}%` }}
      />
    </div>
  );
}

// A movie's bar, its status word (Copying, Verifying, Done, Skipped, Error, Stopped) or the
// conversion's progress, and any message.
export function MovieProgress({ entry, label }: { entry: ProgressEntry; label: string }) {
  const tone = statusTone(entry.status);
  return (
    <div className="mt-2 space-y-1">
      <ProgressBar entry={entry} label={label} />
      <p className={cn('text-caption', tone ?? 'text-muted')}>{statusText(entry)}</p>
      {entry.message && <p className={cn('text-caption break-words', tone)}>{sentence(entry.message)}</p>}
    </div>
  );
}
