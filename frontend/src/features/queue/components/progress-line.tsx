import type { ProgressEntry } from '@/stores/app-store';
import { cn } from '@/utils/cn';

const BAR_COLOUR: Partial<Record<ProgressEntry['status'], string>> = {
  error: 'bg-danger-bar',
  verifying: 'animate-pulse bg-warning',
};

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

// A movie's bar, its status word (Copying, Verifying, Done, Skipped, Error) and any error message.
export function MovieProgress({ entry, label }: { entry: ProgressEntry; label: string }) {
  const failed = entry.status === 'error';
  return (
    <div className="mt-2 space-y-1">
      <ProgressBar entry={entry} label={label} />
      <p className={cn('text-caption', failed ? 'text-danger-text' : 'text-muted')}>
        {entry.status[0].toUpperCase() + entry.status.slice(1)}
      </p>
      {entry.message && <p className="font-mono text-caption break-all text-danger-text">{entry.message}</p>}
    </div>
  );
}
