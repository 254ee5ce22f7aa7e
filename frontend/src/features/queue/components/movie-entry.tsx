import { PreflightNotes } from '@/features/queue/components/preflight-notes';
import { MovieProgress } from '@/features/queue/components/progress-line';
import { conversionNote } from '@/features/queue/utils/conversion';
import type { ProgressEntry } from '@/stores/app-store';
import type { ItemConversion, MovieRecord } from '@/types/api';
import { cn } from '@/utils/cn';
import { formatSize } from '@/utils/format';
import { plural } from '@/utils/plural';

interface MovieEntryProps {
  movie: MovieRecord;
  // What the copy writes for it, subtitles included, as the backend found it.
  bytes: number;
  // The source's path when the backend found no file there to read.
  missing?: string;
  subtitles: number;
  // What the check says the batch's quality makes of it; none at "Original".
  conversion?: ItemConversion;
  onDisk: boolean;
  progress: ProgressEntry | undefined;
  warnings?: string[];
  onRemove: (id: number) => void;
  // While a batch runs, entries stay.
  locked?: boolean;
}

export function MovieEntry({
  movie,
  bytes,
  missing,
  subtitles,
  conversion,
  onDisk,
  progress,
  warnings,
  onRemove,
  locked = false,
}: MovieEntryProps) {
  // A file the batch skips writes nothing: its mark says why.
  const facts = [
    ...(onDisk && bytes === 0 ? [] : [formatSize(bytes)]),
    ...(subtitles > 0 ? [plural(subtitles, 'subtitle')] : []),
  ].join(' · ');
  // A file that cannot be converted would fail: said as its warning.
  const note = conversionNote(conversion);
  const notes = note?.refused ? [...(warnings ?? []), note.text] : warnings;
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
        <span className="min-w-0 flex-1 truncate font-semibold" title={movie.title}>
          {movie.title}
        </span>
        <RemoveButton label={`Remove ${movie.title}`} disabled={locked} onClick={() => onRemove(movie.id)} />
      </div>
      <p className="mt-0.5 text-small text-muted">
        {facts}
        {onDisk && <span className="text-success-text">{facts === '' ? '' : ' '}✓ on disk</span>}
      </p>
      {note && !note.refused && <p className="text-caption text-accent-text">{note.text}</p>}
      {!progress && missing !== undefined && <MissingNote path={missing} />}
      {!progress && <PreflightNotes warnings={notes} />}
      {progress && <MovieProgress entry={progress} label={movie.title} />}
    </li>
  );
}

// A source the backend found no file to read at: the copy would fail on it.
export function MissingNote({ path, prefix = '' }: { path: string; prefix?: string }) {
  return (
    <p className="mt-1 text-caption break-words text-danger-text">
      {prefix}The file is not there: {path}
    </p>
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
