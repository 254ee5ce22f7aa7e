import { describe, expect, it } from 'vitest';

import { diskUsage, driveLabel, freeAfterQueueWarns, USED_SEGMENT_COLOURS } from '@/features/settings/utils/disk-usage';

const GB = 1e9;
const drive = (freeBytes: number, totalBytes = 1000 * GB) => ({
  totalBytes,
  usedBytes: totalBytes - freeBytes,
  freeBytes,
  path: 'D:\\Movies',
  volume: '',
});

describe('disk usage colours', () => {
  // free bytes, queued bytes, used segment colour, whether "free after queue" warns in amber
  it.each([
    [4 * GB, 0, '#ef4444', true],
    [5 * GB - 1, 0, '#ef4444', true],
    [5 * GB, 0, '#fbbf24', true],
    [15 * GB, 0, '#fbbf24', true],
    [20 * GB - 1, 0, '#fbbf24', true],
    [20 * GB, 0, '#6366f1', false],
    [25 * GB, 0, '#6366f1', false],
    [25 * GB, 10 * GB, '#fbbf24', true],
    [25 * GB, 21 * GB, '#ef4444', true],
    [3 * GB, 4 * GB, '#ef4444', true],
  ])('%d free with %d queued', (free, queued, colour, warns) => {
    const { level } = diskUsage(drive(free), queued);
    expect(USED_SEGMENT_COLOURS[level]).toBe(colour);
    expect(freeAfterQueueWarns(level)).toBe(warns);
  });

  it('gives shares of the whole drive and what stays free after the queue', () => {
    expect(diskUsage(drive(250 * GB), 50 * GB)).toEqual({
      usedPercent: 75,
      queuePercent: 5,
      freeAfterQueue: 200 * GB,
      level: 'ample',
    });
  });
});

describe('driveLabel', () => {
  it.each([
    ['D:\\Movies', 'D: drive'],
    ['E:', 'E: drive'],
    ['\\\\nas\\media\\movies', '\\\\nas\\media\\movies: drive'],
    ['/media/usb', '/media/usb: drive'],
    ['C:\\odd:name', 'C: drive'],
  ])('%s is labelled %s', (path, label) => {
    expect(driveLabel(path)).toBe(label);
  });
});
