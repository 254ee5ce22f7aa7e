import type { DiskStatus } from '@/features/shows/utils/show-values';

// Green when every episode is in the TV folder, amber when some are.
export function DiskMark({ status }: { status: DiskStatus }) {
  if (status === 'full')
    return (
      <span title="All episodes on disk" className="ml-1.5 text-success-text">
        ✓
      </span>
    );
  if (status === 'partial')
    return (
      <span title="Some episodes on disk" className="ml-1.5 text-warning">
        ~
      </span>
    );
  return null;
}
