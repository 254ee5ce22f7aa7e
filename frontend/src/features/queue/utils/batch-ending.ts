import type { BatchEnding, BatchItem, ProgressEntry } from '@/stores/app-store';
import { plural } from '@/utils/plural';

const UNDER_WAY: ReadonlySet<ProgressEntry['status']> = new Set(['copying', 'verifying']);

// The entries once the batch has ended: an item still under way never stays "copying". A stop
// gives it the stop's reason; a broken stream gives it the error, since the page cannot know
// whether the backend went on with that file.
export function settleProgress(
  progress: Record<string, ProgressEntry>,
  ending: BatchEnding,
): Record<string, ProgressEntry> {
  let settled = progress;
  for (const [id, entry] of Object.entries(progress)) {
    if (!UNDER_WAY.has(entry.status)) continue;
    const next: ProgressEntry =
      ending.kind === 'stopped'
        ? { pct: entry.pct, status: 'stopped', message: ending.reason }
        : { pct: entry.pct, status: 'interrupted', message: ending.kind === 'failed' ? ending.error : undefined };
    settled = { ...settled, [id]: next };
  }
  return settled;
}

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
  // Under way when the page lost the stream: the backend may have finished them.
  interrupted: number;
  // Stopped or never started.
  notCopied: number;
  // The failed items first, then those a stop or a break left unfinished, each in batch order.
  notes: BatchNote[];
}

export function batchOutcome(items: BatchItem[], progress: Record<string, ProgressEntry>): BatchOutcome {
  const outcome: BatchOutcome = { copied: 0, skipped: 0, failed: 0, interrupted: 0, notCopied: 0, notes: [] };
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
      case 'interrupted':
        outcome.interrupted++;
        unfinished.push({ id, label, status: entry.status, message: entry.message });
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

// The line under the figures that says how the batch ended. A batch that ran through but left
// files behind does not say that all are on the drive; a reason that says it stopped is not
// prefixed again ("Stopped on request").
// A reason that says it stopped already ("Stopped on request"), which is not said twice.
export const saysStopped = (reason: string) => /^stopped\b/i.test(reason);

export function endingLine(ending: BatchEnding, outcome?: BatchOutcome): string {
  switch (ending.kind) {
    case 'complete': {
      const left = outcome ? outcome.failed + outcome.interrupted + outcome.notCopied : 0;
      if (left > 0) return `The batch ran to its end; ${plural(left, 'file')} not copied`;
      return 'All copies are on the drive';
    }
    case 'stopped':
      return saysStopped(ending.reason) ? ending.reason : `Stopped: ${ending.reason}`;
    case 'failed':
      return `The copy stopped unexpectedly: ${ending.error}`;
  }
}

// The figures, as the summary shows them (`full`: every count) and the desktop notification
// writes them (the counts that say something).
export function outcomeFigures(
  { copied, skipped, failed, interrupted, notCopied }: BatchOutcome,
  full = false,
): string[] {
  return [
    `${copied} copied`,
    ...(full || skipped > 0 ? [`${skipped} skipped`] : []),
    `${failed} failed`,
    ...(interrupted > 0 ? [`${interrupted} interrupted`] : []),
    ...(notCopied > 0 ? [`${notCopied} not copied`] : []),
  ];
}

// The desktop notification's title and text; the reason of a stop goes in the text.
export function notificationOf(ending: BatchEnding, outcome: BatchOutcome): { title: string; body?: string } {
  const figures = outcomeFigures(outcome).join(', ');
  switch (ending.kind) {
    case 'complete':
      return { title: `Wayfold: ${figures}` };
    case 'stopped':
      return { title: `Wayfold: stopped, ${figures}`, body: ending.reason };
    case 'failed':
      return { title: `Wayfold: stopped unexpectedly, ${figures}`, body: ending.error };
  }
}
