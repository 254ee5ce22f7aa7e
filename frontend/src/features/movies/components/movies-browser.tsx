import { ViewPlaceholder } from '@/components/ui/view-placeholder';

// The movie catalogue's poster grid; a placeholder until the catalogue view lands.
export function MoviesBrowser() {
  return <ViewPlaceholder title="🎬 Movies">The movie catalogue appears here.</ViewPlaceholder>;
}
