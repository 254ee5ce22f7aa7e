import type { DiskRecord } from '@/types/api';

// Held back on the system drive so that a batch never fills it.
const SYSTEM_DRIVE_RESERVE = 40e9;

export const isOnDriveC = (path: string) => path.replaceAll('\\', '/').toLowerCase().startsWith('c:/');

// Free bytes a batch may use on the drive of `path`, or null when there is no figure.
export function usableSpace(path: string, disk: DiskRecord | null): number | null {
  if (disk === null || disk.freeBytes == null) return null;
  return isOnDriveC(path) ? disk.freeBytes - SYSTEM_DRIVE_RESERVE : disk.freeBytes;
}

// The folder's own name; a path ending in a separator is shown whole.
export function folderName(path: string): string {
  if (path === '') return 'Not set';
  if (path.endsWith('/') || path.endsWith('\\')) return path;
  return path.split(/[/\\]/).at(-1)!;
}

export type DriveKind = 'movies' | 'tv';

// One file system the batch may write to, with the destination folders on it.
export interface VolumeShare {
  kinds: DriveKind[];
  paths: string[];
  // The smallest usable figure of its folders; null when none has one (no limit).
  usable: number | null;
  needed: number;
}

interface Destination {
  kind: DriveKind;
  path: string;
  disk: DiskRecord | null;
}

// The destination folders grouped by file system, with the bytes to write under each group's folders.
// A folder whose record names no volume stands alone.
export function volumeShares(destinations: Destination[], neededByDest: Record<string, number>): VolumeShare[] {
  const shares = new Map<string, VolumeShare>();
  for (const { kind, path, disk } of destinations) {
    if (path === '') continue;
    const key = disk?.volume != null && disk.volume !== '' ? `volume:${disk.volume}` : `folder:${path}`;
    let share = shares.get(key);
    if (!share) {
      share = { kinds: [], paths: [], usable: null, needed: 0 };
      shares.set(key, share);
    }
    share.kinds.push(kind);
    const usable = usableSpace(path, disk);
    if (usable !== null) share.usable = share.usable === null ? usable : Math.min(share.usable, usable);
    // Two settings may name one folder: its bytes count once.
    if (!share.paths.includes(path)) {
      share.paths.push(path);
      share.needed += neededByDest[path] ?? 0;
    }
  }
  return [...shares.values()];
}

// The file systems the bytes do not fit on.
export const shortOf = (shares: VolumeShare[]) =>
  shares.filter(({ usable, needed }) => usable !== null && needed > usable);
