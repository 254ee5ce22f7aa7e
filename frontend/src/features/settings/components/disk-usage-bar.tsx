import { useFolderAnswer } from '@/features/settings/hooks/use-folder-answer';
import { diskUsage, driveLabel, freeAfterQueueWarns, USED_SEGMENT_COLOURS } from '@/features/settings/utils/disk-usage';
import { api } from '@/lib/api';
import { cn } from '@/utils/cn';
import { formatSize } from '@/utils/format';

interface DiskUsageBarProps {
  path: string;
  queueBytes?: number;
  // The typing pause to wait for; 0 for a path that has already waited for one.
  delay?: number;
}

function LegendItem({ label, bytes, swatch }: { label: string; bytes: number; swatch: string }) {
  return (
    <span className="flex items-center gap-1">
      <span aria-hidden="true" className={cn('inline-block size-2 rounded-xs', swatch)} />
      {label} {formatSize(bytes)}
    </span>
  );
}

// How full the drive under `path` is, and what stays free once `queueBytes` more are copied. The
// label names the path the figures were measured for, which lags the typed one until it is asked.
export function DiskUsageBar({ path, queueBytes = 0, delay }: DiskUsageBarProps) {
  const { answer: disk } = useFolderAnswer(path, api.getDisk, delay);
  if (!disk || disk.totalBytes === 0) return null;

  const { usedPercent, queuePercent, freeAfterQueue, level } = diskUsage(disk, queueBytes);
  return (
    <div aria-label="Drive usage" role="group" className="space-y-1.5">
      <div className="flex justify-between gap-3 text-small text-muted">
        <span className="truncate">{driveLabel(disk.path)}</span>
        <span className={cn('shrink-0', freeAfterQueueWarns(level) ? 'text-warning' : 'text-success-text')}>
          {formatSize(freeAfterQueue)} free after queue
        </span>
      </div>
      <div className="flex h-2.5 overflow-hidden rounded-full bg-field">
        <div
          data-testid="used-segment"
          className="h-full"
          style={{ width: `${usedPercent}%`, backgroundColor: USED_SEGMENT_COLOURS[level] }}
        />
        <div className="h-full bg-success" style={{ width: `${queuePercent}%` }} />
      </div>
      <div className="flex gap-3 text-tiny text-dim">
        <LegendItem label="Used" bytes={disk.usedBytes} swatch="bg-accent" />
        <LegendItem label="Queue" bytes={queueBytes} swatch="bg-success" />
        <LegendItem label="Free" bytes={disk.freeBytes} swatch="border border-line-strong bg-field" />
      </div>
    </div>
  );
}
