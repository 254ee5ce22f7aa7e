import { type ReactNode, useState } from 'react';

// A poster, or `fallback` when there is none or its address cannot be reached (a Radarr or
// Sonarr address the machine cannot reach is common). The image has an empty alternative text:
// what it sits in names what it shows.
export function PosterImage({ url, fallback }: { url: string | null; fallback: ReactNode }) {
  const [failed, setFailed] = useState<string | null>(null);
  if (!url || failed === url) return fallback;
  return (
    <img
      src={url}
      alt=""
      loading="lazy"
      decoding="async"
      onError={() => setFailed(url)}
      className="size-full object-cover"
    />
  );
}
