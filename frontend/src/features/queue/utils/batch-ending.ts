import type { BatchEnding, BatchItem, ProgressEntry } from '@/stores/app-store';
import { plural } from '@/utils/plural';

export interface BatchNote {
  id: string;
  label: string;
  status: ProgressEntry['status'];
  message?: string;
}

export interface BatchOutcome {
  copied: number;
  skipped: number;
  failed: number;
  // Stopped or never started.
  notCopied: number;
  // The failed items first, then those a stop left unfinished, each in batch order.
  notes: BatchNote[];
}

export function batchOutcome(items: BatchItem[], progress: Record<string, ProgressEntry>): BatchOutcome {
  const outcome: BatchOutcome = { copied: 0, skipped: 0, failed: 0, notCopied: 0, notes: [] };
  const failures: BatchNote[] = [];
  const unfinished: BatchNote[] = [];
  for (const { id, label } of items) {
    const entry = progress[id];
    switch (entry?.status) {
      case 'done':
        outcome.copied++;
        break;
      case 'skipped':
        outcome.skipped++;
        break;
      case 'error':
        outcome.failed++;
        failures.push({ id, label, status: entry.status, message: entry.message });
        break;
      case 'stopped':
        outcome.notCopied++;
        unfinished.push({ id, label, status: entry.status, message: entry.message });
        break;
      default:
        outcome.notCopied++;
    }
  }
  outcome.notes = [...failures, ...unfinished];
  return outcome;
}

// A reason that says it stopped already ("Stopped on request"), which is not said twice.
export const saysStopped = (reason: string) => /^stopped\b/i.test(reason);

const stopLine = (reason: string | undefined) =>
  reason === undefined ? 'Stopped' : saysStopped(reason) ? reason : `Stopped: ${reason}`;

// The line under the figures that says how the batch ended. A batch that ran through but left
// files behind does not say that all are on the drive.
export function endingLine({ state, reason }: BatchEnding, outcome?: BatchOutcome): string {
  switch (state) {
    case 'done': {
      const left = outcome ? outcome.failed + outcome.notCopied : 0;
      if (left > 0) return `The batch ran to its end; ${plural(left, 'file')} not copied`;
      return 'All copies are on the drive';
    }
    case 'stopped':
    case 'failed':
      return stopLine(reason);
    case 'interrupted':
      return reason === undefined ? 'Interrupted' : `Interrupted: ${reason}`;
  }
}

// The figures, as the summary shows them (`full`: every count) and the desktop notification
// writes them (the counts that say something).
export function outcomeFigures({ copied, skipped, failed, notCopied }: BatchOutcome, full = false): string[] {
  return [
    `${copied} copied`,
    ...(full || skipped > 0 ? [`${skipped} skipped`] : []),
    `${failed} failed`,
    ...(notCopied > 0 ? [`${notCopied} not copied`] : []),
  ];
}

const NOTIFIED_AS: Record<BatchEnding['state'], string> = {
  done: '',
  stopped: 'stopped, ',
  failed: 'stopped, ',
  interrupted: 'interrupted, ',
};

// The desktop notification's title and text; the reason of a stop goes in the text.
export function notificationOf(ending: BatchEnding, outcome: BatchOutcome): { title: string; body?: string } {
  const title = `Wayfold: ${NOTIFIED_AS[ending.state]}${outcomeFigures(outcome).join(', ')}`;
  return ending.state === 'done' || ending.reason === undefined ? { title } : { title, body: ending.reason };
}
