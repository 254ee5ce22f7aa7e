import { ViewPlaceholder } from '@/components/ui/view-placeholder';
import type { AppConfig } from '@/types/settings';

interface QueuePanelProps {
  config: AppConfig;
}

// The copy queue with its progress; a placeholder until the queue panel lands.
export function QueuePanel(_props: QueuePanelProps) {
  return (
    <ViewPlaceholder title="📋 Download Queue" className="border-l border-line bg-panel">
      Nothing selected
    </ViewPlaceholder>
  );
}
