import { describe, expect, it } from 'vitest';

import { folderName, shortOf, usableSpace, volumeShares } from '@/features/queue/utils/drive-space';
import type { DiskRecord } from '@/types/api';

const disk = (freeBytes: number): DiskRecord => ({
  totalBytes: 4e12,
  usedBytes: 4e12 - freeBytes,
  freeBytes,
  path: '',
  volume: '',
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

describe('volumeShares', () => {
  const on = (volume: string, freeBytes: number): DiskRecord => ({ ...disk(freeBytes), volume });
  const needed = { '/mnt/usb/Movies': 30e9, '/mnt/usb/TV': 20e9, 'C:\\TV': 5e9 };

  it.each<[string, Parameters<typeof volumeShares>[0], [string[], number | null, number][], string[][]]>([
    [
      'two drives: each compared with what goes to it, so a movies-only batch passes a small TV drive',
      [
        { kind: 'movies', path: '/mnt/usb/Movies', disk: on('2049', 100e9) },
        { kind: 'tv', path: '/mnt/tv', disk: on('2050', 1e9) },
      ],
      [
        [['/mnt/usb/Movies'], 100e9, 30e9],
        [['/mnt/tv'], 1e9, 0],
      ],
      [],
    ],
    [
      'one drive holding both folders: their bytes add up',
      [
        { kind: 'movies', path: '/mnt/usb/Movies', disk: on('2049', 40e9) },
        { kind: 'tv', path: '/mnt/usb/TV', disk: on('2049', 40e9) },
      ],
      [[['/mnt/usb/Movies', '/mnt/usb/TV'], 40e9, 50e9]],
      [['/mnt/usb/Movies', '/mnt/usb/TV']],
    ],
    [
      'one folder for both counts its bytes once',
      [
        { kind: 'movies', path: '/mnt/usb/Movies', disk: on('2049', 40e9) },
        { kind: 'tv', path: '/mnt/usb/Movies', disk: on('2049', 40e9) },
      ],
      [[['/mnt/usb/Movies'], 40e9, 30e9]],
      [],
    ],
    [
      'records without a volume stand alone',
      [
        { kind: 'movies', path: '/mnt/usb/Movies', disk: on('', 20e9) },
        { kind: 'tv', path: '/mnt/usb/TV', disk: on('', 20e9) },
      ],
      [
        [['/mnt/usb/Movies'], 20e9, 30e9],
        [['/mnt/usb/TV'], 20e9, 20e9],
      ],
      [['/mnt/usb/Movies']],
    ],
    [
      'a drive without a figure has no limit; an unset folder takes no part',
      [
        { kind: 'movies', path: '/mnt/usb/Movies', disk: null },
        { kind: 'tv', path: '', disk: on('1', 0) },
      ],
      [[['/mnt/usb/Movies'], null, 30e9]],
      [],
    ],
    [
      'the system drive keeps its 40 GB back',
      [{ kind: 'tv', path: 'C:\\TV', disk: on('C', 44e9) }],
      [[['C:\\TV'], 4e9, 5e9]],
      [['C:\\TV']],
    ],
  ])('%s', (_case, destinations, expected, short) => {
    const shares = volumeShares(destinations, needed);
    expect(shares.map(({ paths, usable, needed }) => [paths, usable, needed])).toEqual(expected);
    expect(shortOf(shares).map(({ paths }) => paths)).toEqual(short);
  });
});
