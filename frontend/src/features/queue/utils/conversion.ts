import type { ProgressEntry } from '@/stores/app-store';
import type { ItemConversion } from '@/types/api';
import { formatSeconds, formatSize } from '@/utils/format';
import { plural } from '@/utils/plural';

// What the queue shows of an item's conversion: a note beside its size, or (refused) a warning,
// since the copy would fail on it.
export interface ConversionNote {
  text: string;
  refused: boolean;
}

// The rung a converted item goes to; the check names it, its height says it otherwise.
const rungOf = ({ quality, height }: ItemConversion) => quality ?? `${height ?? '?'}p`;

const convertText = (rung: string, estimated: number, source: number) =>
  `→ ${rung} · about ${formatSize(estimated)} (from ${formatSize(source)})`;

export function conversionNote(conversion: ItemConversion | undefined): ConversionNote | null {
  if (conversion === undefined) return null;
  switch (conversion.action) {
    case 'convert':
      return {
        text: convertText(rungOf(conversion), conversion.estimated_bytes, conversion.source_bytes),
        refused: false,
      };
    case 'keep':
      return { text: 'kept as it is', refused: false };
    case 'refused':
      return { text: conversion.message ?? 'It cannot be converted', refused: true };
  }
}

// A season's episodes told together: one line per rung they go to and one for those kept, each
// with its count once there is more than one line; a refused episode is a warning of its own,
// under its code ("E03: …").
export function seasonConversionNotes(episodes: { code: string; conversion: ItemConversion | undefined }[]): {
  lines: string[];
  refused: string[];
} {
  const rungs = new Map<string, { count: number; estimated: number; source: number }>();
  let kept = 0;
  const refused: string[] = [];
  for (const { code, conversion } of episodes) {
    if (conversion === undefined) continue;
    if (conversion.action === 'keep') kept++;
    else if (conversion.action === 'refused') refused.push(`${code}: ${conversionNote(conversion)!.text}`);
    else {
      const rung = rungOf(conversion);
      const sums = rungs.get(rung) ?? { count: 0, estimated: 0, source: 0 };
      rungs.set(rung, {
        count: sums.count + 1,
        estimated: sums.estimated + conversion.estimated_bytes,
        source: sums.source + conversion.source_bytes,
      });
    }
  }
  const counted = rungs.size + (kept > 0 ? 1 : 0) > 1;
  const count = (n: number) => (counted ? `${plural(n, 'ep', 'eps')} ` : '');
  const lines = [...rungs].map(
    ([rung, { count: n, estimated, source }]) => count(n) + convertText(rung, estimated, source),
  );
  if (kept > 0) lines.push(count(kept) + (kept === 1 ? 'kept as it is' : 'kept as they are'));
  return { lines, refused };
}

// "Converting 42 % · 3.1× · 12m left": the pace and the time left once ffmpeg has told them.
export function convertingText({ pct, speed, secondsLeft }: ProgressEntry): string {
  const parts = [`Converting ${pct} %`];
  if (speed !== undefined && Number.isFinite(speed) && speed > 0) parts.push(`${speed.toFixed(1)}×`);
  if (secondsLeft !== undefined && secondsLeft >= 0) parts.push(`${formatSeconds(secondsLeft)} left`);
  return parts.join(' · ');
}

// An entry's status as its line says it: the status word, or the conversion's progress.
export const statusText = (entry: ProgressEntry) =>
  entry.status === 'converting' ? convertingText(entry) : entry.status[0].toUpperCase() + entry.status.slice(1);
