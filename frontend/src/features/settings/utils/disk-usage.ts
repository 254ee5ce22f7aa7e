import type { DiskRecord } from '@/types/api';

const LOW_SPACE_BYTES = 5e9;
const TIGHT_SPACE_BYTES = 2e10;

export type SpaceLevel = 'low' | 'tight' | 'ample';

// Below 5 GB left the space is low, below 20 GB tight.
export function spaceLevel(freeAfterQueue: number): SpaceLevel {
  if (freeAfterQueue < LOW_SPACE_BYTES) return 'low';
  if (freeAfterQueue < TIGHT_SPACE_BYTES) return 'tight';
  return 'ample';
}

// The used segment turns red when the space is low and amber when it is tight.
export const USED_SEGMENT_COLOURS: Record<SpaceLevel, string> = {
  low: '#ef4444',
  tight: '#fbbf24',
  ample: '#6366f1',
};

// The "free after queue" figure warns in amber whenever the space is not ample.
export const freeAfterQueueWarns = (level: SpaceLevel) => level !== 'ample';

// Shares of the drive as percentages, and what stays free once the queue is copied.
export function diskUsage({ totalBytes, usedBytes, freeBytes }: DiskRecord, queueBytes: number) {
  const freeAfterQueue = freeBytes - queueBytes;
  return {
    usedPercent: (usedBytes / totalBytes) * 100,
    queuePercent: (queueBytes / totalBytes) * 100,
    freeAfterQueue,
    level: spaceLevel(freeAfterQueue),
  };
}

// "D: drive" for a path on drive D; a path without a colon is named whole.
export const driveLabel = (path: string) => `${path.split(':')[0]}: drive`;
