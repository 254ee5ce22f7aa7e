import { Button } from '@/components/ui/button';
import { batchOutcome, endingLine, outcomeFigures } from '@/features/queue/utils/batch-ending';
import { type BatchEnding, useAppStore } from '@/stores/app-store';
import { cn } from '@/utils/cn';
import { sentence } from '@/utils/format';

interface BatchSummaryProps {
  onRetry: () => void;
  // The summary goes, and with it the last batch's progress.
  onDismiss: () => void;
  onResume: () => void;
}

const LINE_TONE: Record<BatchEnding['state'], string> = {
  done: 'text-muted',
  stopped: 'text-muted',
  failed: 'font-semibold text-danger-text',
  interrupted: 'font-semibold text-warning',
};

// How the last batch ended, kept above the entries until the next start: the figures, the
// failed files' messages first, then those a stop left unfinished, and whether the drive may go.
// A batch the backend could not finish (it stopped, or was stopped, with files left) may go on.
export function BatchSummary({ onRetry, onDismiss, onResume }: BatchSummaryProps) {
  const batch = useAppStore((state) => state.batch);
  const activity = useAppStore((state) => state.activity);
  const { ending } = batch;
  if (batch.running || ending === null) return null;
  const outcome = batchOutcome(batch.items, batch.progress);
  const figures = outcomeFigures(outcome, true);
  const resumable = ending.state === 'interrupted' || (ending.state !== 'done' && batch.left > 0);

  return (
    <section aria-label="Last batch" className="shrink-0 space-y-1.5 border-b border-line px-4 py-2.5 text-small">
      <div className="flex items-start justify-between gap-2">
        <p className="font-semibold">{figures.join(' · ')}</p>
        <button
          type="button"
          aria-label="Dismiss the last batch's summary"
          onClick={onDismiss}
          className="shrink-0 rounded-sm text-faint hover:text-fg"
        >
          ✕
        </button>
      </div>
      {outcome.notes.length > 0 && (
        <ul aria-label="Not copied" className="max-h-32 space-y-0.5 overflow-y-auto text-caption">
          {outcome.notes.map(({ id, label, status, message }) => (
            <li key={id} className={cn('break-words', status === 'error' ? 'text-danger-text' : 'text-warning')}>
              <span className="font-semibold">{label}</span>
              {message && `: ${sentence(message)}`}
            </li>
          ))}
        </ul>
      )}
      <p className={LINE_TONE[ending.state]}>{endingLine(ending, outcome)}</p>
      {activity?.length === 0 && <p className="text-success-text">Safe to remove the drive</p>}
      {(resumable || outcome.failed > 0) && (
        <div className="flex flex-wrap gap-2">
          {resumable && (
            <Button variant="outline" size="sm" onClick={onResume}>
              Resume
            </Button>
          )}
          {outcome.failed > 0 && (
            <Button variant="outline" size="sm" onClick={onRetry}>
              Retry failed
            </Button>
          )}
        </div>
      )}
    </section>
  );
}
