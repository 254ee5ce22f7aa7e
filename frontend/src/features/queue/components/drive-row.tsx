import { folderName, isOnDriveC, usableSpace } from '@/features/queue/utils/drive-space';
import type { DiskRecord } from '@/types/api';
import { cn } from '@/utils/cn';
import { formatSize } from '@/utils/format';

interface DriveRowProps {
  icon: string;
  path: string;
  disk: DiskRecord | null;
  required: number;
}

export function DriveRow({ icon, path, disk, required }: DriveRowProps) {
  const usable = usableSpace(path, disk);
  return (
    // The figures take a line of their own when the panel is too narrow for both.
    <div className="flex flex-wrap items-center justify-between gap-x-2 text-small">
      <span className="flex min-w-0 items-center gap-1.5">
        <span aria-hidden="true">{icon}</span>
        <span className="truncate font-mono text-muted" title={path}>
          {folderName(path)}
        </span>
      </span>
      {usable === null ? (
        <span className="text-dim">—</span>
      ) : (
        <span
          className={cn('ml-auto text-right', usable < required ? 'font-bold text-danger-text' : 'text-success-text')}
        >
          {formatSize(usable)}
          {isOnDriveC(path) ? ' usable' : ' free'}
          {/* What the drive keeps once the batch is on it. */}
          {required > 0 && ` · ${formatSize(usable - required)} after the copy`}
        </span>
      )}
    </div>
  );
}
