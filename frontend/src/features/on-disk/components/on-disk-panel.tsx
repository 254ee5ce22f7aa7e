import { ViewPlaceholder } from '@/components/ui/view-placeholder';

interface OnDiskPanelProps {
  path: string;
  mode: 'movies' | 'tv';
}

// What the destination folder already holds; a placeholder until the listing lands.
export function OnDiskPanel({ path, mode }: OnDiskPanelProps) {
  if (!path) return null;
  return (
    <ViewPlaceholder title={`${mode === 'movies' ? '🎬' : '📺'} On Disk`} className="border-l border-line bg-panel">
      <span className="font-mono break-all">{path}</span>
    </ViewPlaceholder>
  );
}
