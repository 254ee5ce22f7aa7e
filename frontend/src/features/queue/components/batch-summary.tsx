import { Button } from '@/components/ui/button';
import { batchOutcome, endingLine, outcomeFigures } from '@/features/queue/utils/batch-ending';
import { useAppStore } from '@/stores/app-store';
import { cn } from '@/utils/cn';

interface BatchSummaryProps {
  onRetry: () => void;
  // Whether a press of "Retry failed" would be taken now.
  canRetry: boolean;
}

// How the last batch ended, kept above the entries until the next start: the figures, the
// failed files' messages first, then those a stop left unfinished, and whether the drive may go.
export function BatchSummary({ onRetry, canRetry }: BatchSummaryProps) {
  const batch = useAppStore((state) => state.batch);
  const activity = useAppStore((state) => state.activity);
  const { ending } = batch;
  if (batch.running || ending === null) return null;
  const outcome = batchOutcome(batch.items, batch.progress);
  const figures = outcomeFigures(outcome, true);

  return (
    <section aria-label="Last batch" className="shrink-0 space-y-1.5 border-b border-line px-4 py-2.5 text-small">
      <p className="font-semibold">{figures.join(' · ')}</p>
      {outcome.notes.length > 0 && (
        <ul aria-label="Not copied" className="max-h-32 space-y-0.5 overflow-y-auto text-caption">
          {outcome.notes.map(({ id, label, status, message }) => (
            <li key={id} className={cn('break-all', status === 'error' ? 'text-danger-text' : 'text-warning')}>
              <span className="font-semibold">{label}</span>
              {message && `: ${message}`}
            </li>
          ))}
        </ul>
      )}
      <p className={ending.kind === 'failed' ? 'font-semibold text-danger-text' : 'text-muted'}>{endingLine(ending)}</p>
      {activity?.length === 0 && <p className="text-success-text">Safe to remove the drive</p>}
      {outcome.failed > 0 && (
        <Button
          variant="outline"
          size="sm"
          aria-disabled={!canRetry || undefined}
          onClick={() => canRetry && onRetry()}
          className="aria-disabled:opacity-60"
        >
          Retry failed
        </Button>
      )}
    </section>
  );
}
