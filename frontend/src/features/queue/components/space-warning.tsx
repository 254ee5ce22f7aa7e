import { Button } from '@/components/ui/button';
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
}

// Covers the panel only; the rest of the window stays usable.
export function SpaceWarning({ shortfall: { needed, usable, skipped }, onCancel, onProceed }: SpaceWarningProps) {
  return (
    <div className="absolute inset-0 z-20 flex items-center justify-center bg-black/70 p-4">
      <div
        role="alertdialog"
        aria-label="Not enough space"
        className="rounded-card border border-danger-bar bg-surface p-4"
      >
        <p className="font-bold text-danger-text">Not enough space</p>
        <p className="mt-2 text-small text-muted">
          <span className="text-white">{formatSize(needed)}</span> needed but only{' '}
          <span className="text-white">{formatSize(usable)}</span> usable.
        </p>
        {skipped > 0 && (
          <p className="mt-1 text-small text-muted">
            {skipped} file{skipped > 1 && 's'} will be skipped (already on disk).
          </p>
        )}
        <div className="mt-4 flex gap-2">
          <Button variant="outline" size="sm" className="flex-1" onClick={onCancel}>
            Cancel
          </Button>
          <Button variant="danger" size="sm" className="flex-1" onClick={onProceed}>
            Download anyway
          </Button>
        </div>
      </div>
    </div>
  );
}
