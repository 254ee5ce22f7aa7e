import { LibraryListing } from '@/features/on-disk/components/library-listing';
import type { LibraryMode } from '@/features/on-disk/utils/group-library-files';

interface OnDiskPanelProps {
  path: string;
  mode: LibraryMode;
}

// What the destination folder already holds; absent while no folder is set.
export function OnDiskPanel({ path, mode }: OnDiskPanelProps) {
  if (!path) return null;
  return (
    <section
      aria-label={`${mode === 'movies' ? '🎬' : '📺'} On Disk`}
      className="flex h-full w-panel flex-col border-l border-line bg-panel"
    >
      <h2 className="shrink-0 px-3.5 pt-3.5 pb-2 font-bold">{mode === 'movies' ? '🎬' : '📺'} On Disk</h2>
      <LibraryListing path={path} mode={mode} />
    </section>
  );
}
