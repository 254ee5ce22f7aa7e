import { Button } from '@/components/ui/button';
import { ConfirmDialog } from '@/components/ui/confirm-dialog';
import { formatSize } from '@/utils/format';

export interface SpaceShortfall {
  needed: number;
  usable: number;
  skipped: number;
}

interface SpaceWarningProps {
  shortfall: SpaceShortfall;
  onCancel: () => void;
  onProceed: () => void;
  // The queue panel, which the dialog's backdrop covers.
  panel: HTMLElement | null;
}

// A modal question drawn over the queue panel; Escape and "Cancel" leave the queue as it was.
export function SpaceWarning({
  shortfall: { needed, usable, skipped },
  onCancel,
  onProceed,
  panel,
}: SpaceWarningProps) {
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
      <p className="mt-2 text-small text-muted">
        <span className="text-white">{formatSize(needed)}</span> needed but only{' '}
        <span className="text-white">{formatSize(usable)}</span> usable.
      </p>
      {skipped > 0 && (
        <p className="mt-1 text-small text-muted">
          {skipped} file{skipped > 1 && 's'} will be skipped (already on disk).
        </p>
      )}
    </ConfirmDialog>
  );
}
