import type { DiskRecord } from '@/types/records';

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
