import { memo } from 'react';

import type { MovieRecord } from '@/types/records';
import { cn } from '@/utils/cn';
import { formatSize } from '@/utils/format';

// Fixed so that the grid knows a row's height from the card width alone.
export const CAPTION_HEIGHT = 68;
export const CARD_BORDER = 2;

interface MovieCardProps {
  movie: MovieRecord;
  selected: boolean;
  watched: boolean;
  onToggle: (movie: MovieRecord) => void;
}

// Renders again only when one of its four inputs changes.
export const MovieCard = memo(function MovieCard({ movie, selected, watched, onToggle }: MovieCardProps) {
  return (
    <button
      type="button"
      aria-label={movie.title}
      aria-pressed={selected}
      onClick={() => onToggle(movie)}
      className={cn(
        'relative flex w-full flex-col overflow-hidden rounded-card border-2 bg-surface text-left',
        selected ? 'border-accent' : 'border-transparent hover:border-accent-deep',
        watched && !selected && 'opacity-50',
      )}
    >
      {selected && (
        <span className="absolute top-2 left-2 z-10 flex size-6 items-center justify-center rounded-full bg-accent text-small font-bold text-white">
          ✓
        </span>
      )}
      <span
        className={cn(
          'absolute top-2 right-2 z-10 rounded-full px-2 py-0.5 text-tiny font-semibold',
          watched ? 'border border-success bg-success-line text-success-text' : 'bg-black/60 text-muted',
        )}
      >
        {watched ? '✓ Watched' : 'Unwatched'}
      </span>
      <span className="flex aspect-[2/3] w-full items-center justify-center overflow-hidden bg-field">
        {movie.posterUrl ? (
          <img
            src={movie.posterUrl}
            alt={movie.title}
            loading="lazy"
            decoding="async"
            className="size-full object-cover"
          />
        ) : (
          <span aria-hidden="true" className="text-5xl">
            🎬
          </span>
        )}
      </span>
      <span className="block w-full px-2.5 py-2" style={{ height: CAPTION_HEIGHT }}>
        <span className="block truncate font-semibold">{movie.title}</span>
        <span className="block truncate text-small text-muted">
          {movie.year}
          {movie.quality && ` · ${movie.quality}`}
        </span>
        <span className="block text-small text-dim">{formatSize(movie.fileSizeBytes)}</span>
      </span>
    </button>
  );
});
