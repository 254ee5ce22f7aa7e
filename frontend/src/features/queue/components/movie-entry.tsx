import { PreflightNotes } from '@/features/queue/components/preflight-notes';
import { MovieProgress } from '@/features/queue/components/progress-line';
import type { ProgressEntry } from '@/stores/app-store';
import type { MovieRecord } from '@/types/api';
import { cn } from '@/utils/cn';
import { formatSize } from '@/utils/format';

interface MovieEntryProps {
  movie: MovieRecord;
  onDisk: boolean;
  progress: ProgressEntry | undefined;
  warnings?: string[];
  onRemove: (id: number) => void;
  // While a batch runs, entries stay.
  locked?: boolean;
}

export function MovieEntry({ movie, onDisk, progress, warnings, onRemove, locked = false }: MovieEntryProps) {
  return (
    <li
      aria-label={movie.title}
      className={cn(
        'rounded-control border p-2.5',
        onDisk ? 'border-success-line bg-success/10' : 'border-transparent bg-surface',
      )}
    >
      <div className="flex items-center gap-2">
        <span aria-hidden="true">🎬</span>
        <span className="min-w-0 flex-1 truncate font-semibold">{movie.title}</span>
        <RemoveButton label={`Remove ${movie.title}`} disabled={locked} onClick={() => onRemove(movie.id)} />
      </div>
      <p className="mt-0.5 text-small text-muted">
        {formatSize(movie.fileSizeBytes)}
        {onDisk && <span className="text-success-text"> ✓ on disk</span>}
      </p>
      {!progress && <PreflightNotes warnings={warnings} />}
      {progress && <MovieProgress entry={progress} label={movie.title} />}
    </li>
  );
}

export function RemoveButton({ label, onClick, disabled }: { label: string; onClick: () => void; disabled: boolean }) {
  return (
    <button
      type="button"
      data-remove
      aria-label={label}
      disabled={disabled}
      onClick={onClick}
      className="shrink-0 rounded-sm text-faint enabled:hover:text-danger-text disabled:opacity-40"
    >
      ✕
    </button>
  );
}
