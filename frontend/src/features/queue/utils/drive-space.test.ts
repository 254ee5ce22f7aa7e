import { describe, expect, it } from 'vitest';

import { folderName, usableSpace } from '@/features/queue/utils/drive-space';
import type { DiskRecord } from '@/types/records';

const disk = (freeBytes: number): DiskRecord => ({
  totalBytes: 4e12,
  usedBytes: 4e12 - freeBytes,
  freeBytes,
  path: '',
});

describe('usableSpace', () => {
  it.each([
    ['E:\\Movies', disk(500e9), 500e9],
    ['C:\\Movies', disk(500e9), 460e9],
    ['c:/movies', disk(500e9), 460e9],
    ['C:Movies', disk(500e9), 500e9],
    ['/mnt/c/Movies', disk(500e9), 500e9],
    ['C:\\Movies', disk(30e9), -10e9],
    ['E:\\Movies', null, null],
    ['E:\\Movies', { totalBytes: 1 } as DiskRecord, null],
  ])('%s with %o: %s', (path, record, expected) => {
    expect(usableSpace(path, record)).toBe(expected);
  });
});

describe('folderName', () => {
  it.each([
    ['', 'Not set'],
    ['E:\\Wayfold\\Movies', 'Movies'],
    ['/mnt/drive/TV', 'TV'],
    ['E:\\Wayfold\\Movies\\', 'E:\\Wayfold\\Movies\\'],
    ['/mnt/drive/', '/mnt/drive/'],
    ['Movies', 'Movies'],
  ])('%j shows %j', (path, expected) => {
    expect(folderName(path)).toBe(expected);
  });
});
