import { useState } from 'react';

import { cn } from '@/utils/cn';

// The show's poster, or "📺" when there is none or its address cannot be reached. The image has
// an empty alternative text: the card or row it sits in names the show.
export function Poster({ url, className }: { url: string | null; className: string }) {
  const [failed, setFailed] = useState<string | null>(null);
  return (
    <span className={cn('flex shrink-0 items-center justify-center overflow-hidden rounded-md bg-field', className)}>
      {url && failed !== url ? (
        <img
          src={url}
          alt=""
          loading="lazy"
          decoding="async"
          onError={() => setFailed(url)}
          className="size-full object-cover"
        />
      ) : (
        <span aria-hidden="true">📺</span>
      )}
    </span>
  );
}
