import { memo, useRef, useState } from 'react';

import { PosterImage } from '@/components/ui/poster-image';
import type { MovieRecord } from '@/types/api';
import { cn } from '@/utils/cn';
import { formatSize } from '@/utils/format';

// Fixed so that the grid knows a row's height from the card width alone: a title of up to two
// lines, the year line and the size line.
export const CAPTION_HEIGHT = 88;
export const CARD_BORDER = 2;

interface MovieCardProps {
  movie: MovieRecord;
  selected: boolean;
  watched: boolean;
  onToggle: (movie: MovieRecord) => void;
  // The grid's roving tab stop: 0 for the one card the Tab key reaches, -1 for the others.
  tabIndex: number;
}

// The poster, or in its place "🎬", with the title and year when the poster did not load.
function Poster({ movie, watched }: { movie: MovieRecord; watched: boolean }) {
  return (
    <span
      className={cn(
        'flex aspect-[2/3] w-full items-center justify-center overflow-hidden bg-field',
        watched && 'opacity-50',
      )}
    >
      <PosterImage
        url={movie.posterUrl}
        fallback={
          <span aria-hidden="true" className="flex flex-col items-center gap-2 px-3 text-center">
            <span className="text-5xl">🎬</span>
            {movie.posterUrl && (
              <span className="line-clamp-3 text-small text-muted">
                {movie.title} ({movie.year})
              </span>
            )}
          </span>
        }
      />
    </span>
  );
}

// What a sighted user reads off the card, for a screen reader: the whole title, then year,
// quality, size, whether it is watched, and whether it is selected.
export function movieCardName(movie: MovieRecord, watched: boolean, selected: boolean) {
  const parts = [movie.title, String(movie.year)];
  if (movie.quality) parts.push(movie.quality);
  parts.push(formatSize(movie.fileSizeBytes), watched ? 'Watched' : 'Unwatched');
  if (selected) parts.push('selected');
  return parts.join(', ');
}

// Renders again only when one of its inputs changes. The markup follows the order of the card's
// name, with blanks between its lines, so that what is seen reads as what is heard: the badges,
// placed absolutely, come last.
export const MovieCard = memo(function MovieCard({ movie, selected, watched, onToggle, tabIndex }: MovieCardProps) {
  const titleRef = useRef<HTMLSpanElement>(null);
  // The whole title shows above the caption on hover and focus, when two lines cut it short.
  const [cutShort, setCutShort] = useState(false);
  const measure = () => {
    const title = titleRef.current;
    if (title) setCutShort(title.scrollHeight > title.clientHeight);
  };
  const dimmed = watched && !selected;
  return (
    <button
      type="button"
      data-movie-id={movie.id}
      tabIndex={tabIndex}
      aria-label={movieCardName(movie, watched, selected)}
      aria-pressed={selected}
      onClick={() => onToggle(movie)}
      onPointerEnter={measure}
      onFocus={measure}
      className={cn(
        'group relative flex w-full flex-col overflow-hidden rounded-card border-2 bg-surface text-left',
        selected ? 'border-accent' : 'border-transparent hover:border-accent-deep',
      )}
    >
      <Poster movie={movie} watched={dimmed} />
      <span className="relative block w-full px-2.5 py-2" style={{ height: CAPTION_HEIGHT }}>
        {cutShort && (
          <span
            aria-hidden="true"
            className="absolute inset-x-1 bottom-full z-20 mb-1 hidden rounded-control border border-edge bg-page px-2 py-1 text-small text-fg shadow-lg group-hover:block group-focus-visible:block"
          >
            {movie.title}
          </span>
        )}
        <span ref={titleRef} className={cn('line-clamp-2 font-semibold', dimmed && 'text-muted')}>
          {movie.title}
        </span>{' '}
        <span className="block truncate text-small text-muted">
          {movie.year}
          {movie.quality && ` · ${movie.quality}`}
        </span>{' '}
        <span className="block text-small text-dim">{formatSize(movie.fileSizeBytes)}</span>
      </span>{' '}
      <span
        className={cn(
          'absolute top-2 right-2 z-10 rounded-full px-2 py-0.5 text-tiny font-semibold',
          watched ? 'border border-success bg-success-line text-success-text' : 'bg-page/90 text-muted',
        )}
      >
        {watched ? (
          <>
            <span aria-hidden="true">✓ </span>Watched
          </>
        ) : (
          'Unwatched'
        )}
      </span>
      {selected && (
        <span
          aria-hidden="true"
          className="absolute top-2 left-2 z-10 flex size-6 items-center justify-center rounded-full bg-accent text-small font-bold text-white"
        >
          ✓
        </span>
      )}
    </button>
  );
});
