import { cn } from '@/utils/cn';

export function Poster({ url, title, className }: { url: string | null; title: string; className: string }) {
  return (
    <span className={cn('flex shrink-0 items-center justify-center overflow-hidden rounded-md bg-field', className)}>
      {url ? (
        <img src={url} alt={title} loading="lazy" decoding="async" className="size-full object-cover" />
      ) : (
        <span aria-hidden="true">📺</span>
      )}
    </span>
  );
}
