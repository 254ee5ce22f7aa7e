import { PosterImage } from '@/components/ui/poster-image';
import { cn } from '@/utils/cn';

// The show's poster, or "📺" in its place.
export function Poster({ url, className }: { url: string | null; className: string }) {
  return (
    <span className={cn('flex shrink-0 items-center justify-center overflow-hidden rounded-md bg-field', className)}>
      <PosterImage url={url} fallback={<span aria-hidden="true">📺</span>} />
    </span>
  );
}
