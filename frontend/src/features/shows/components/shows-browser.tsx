import { ViewPlaceholder } from '@/components/ui/view-placeholder';
import type { AppConfig } from '@/types/settings';

interface ShowsBrowserProps {
  config: AppConfig;
}

// The series catalogue with its seasons; a placeholder until the catalogue view lands.
export function ShowsBrowser(_props: ShowsBrowserProps) {
  return <ViewPlaceholder title="📺 TV Shows">The series catalogue appears here.</ViewPlaceholder>;
}
