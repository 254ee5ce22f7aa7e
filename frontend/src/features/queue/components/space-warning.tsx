import { Button } from '@/components/ui/button';
import { ConfirmDialog } from '@/components/ui/confirm-dialog';
import type { VolumeShare } from '@/features/queue/utils/drive-space';
import { formatSize } from '@/utils/format';

export interface SpaceShortfall {
  // The drives the batch does not fit on, each with what would go there.
  drives: VolumeShare[];
  skipped: number;
}

interface SpaceWarningProps {
  shortfall: SpaceShortfall;
  onCancel: () => void;
  onProceed: () => void;
  // The queue panel, which the dialog's backdrop covers.
  panel: HTMLElement | null;
}

const DRIVE_NAMES = { movies: 'Movies drive', tv: 'TV drive' };

// "Movies drive", "TV drive", or both when the two folders share one drive.
const driveName = ({ kinds }: VolumeShare) => (kinds.length > 1 ? 'Movies and TV drive' : DRIVE_NAMES[kinds[0]]);

// A modal question drawn over the queue panel; Escape and "Cancel" leave the queue as it was.
export function SpaceWarning({ shortfall: { drives, skipped }, onCancel, onProceed, panel }: SpaceWarningProps) {
  return (
    <ConfirmDialog
      title="Not enough space"
      container={panel}
      backdrop="absolute inset-0 z-20 bg-black/70"
      className="absolute top-1/2 right-4 left-4 z-30 -translate-y-1/2 p-4"
      onCancel={onCancel}
      cancel={
        <Button variant="outline" size="sm" className="flex-1">
          Cancel
        </Button>
      }
      confirm={
        <Button variant="danger" size="sm" className="flex-1" onClick={onProceed}>
          Download anyway
        </Button>
      }
    >
      {drives.map((drive) => (
        <div key={drive.paths.join('\n')} className="mt-2 text-small text-muted">
          <p>
            {driveName(drive)}: <span className="font-mono break-all text-white">{drive.paths.join(', ')}</span>
          </p>
          <p>
            <span className="text-white">{formatSize(drive.needed)}</span> needed but only{' '}
            <span className="text-white">{formatSize(drive.usable ?? 0)}</span> usable.
          </p>
        </div>
      ))}
      {skipped > 0 && (
        <p className="mt-1 text-small text-muted">
          {skipped} file{skipped > 1 && 's'} will be skipped (already on disk).
        </p>
      )}
    </ConfirmDialog>
  );
}
