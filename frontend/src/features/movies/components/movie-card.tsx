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
  onDrive: boolean;
  onToggle: (movie: MovieRecord) => void;
  // The grid's roving tab stop: 0 for the one card the Tab key reaches, -1 for the others.
  tabIndex: number;
}

// The poster, or in its place "🎬" alone: the caption below names the movie, and text here would
// read into the card's content as words its name does not hold.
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
          <span aria-hidden="true" className="text-5xl">
            🎬
          </span>
        }
      />
    </span>
  );
}

// What a sighted user reads off the card, for a screen reader: the whole title, then year,
// quality, size, the badges it shows (watched, on the drive), and whether it is selected. A card
// without a badge is unwatched and not on the drive: with watched films hidden, an "Unwatched" on
// every card would tell nothing.
export function movieCardName(movie: MovieRecord, watched: boolean, selected: boolean, onDrive = false) {
  const parts = [movie.title, String(movie.year)];
  if (movie.quality) parts.push(movie.quality);
  parts.push(formatSize(movie.fileSizeBytes));
  if (watched) parts.push('Watched');
  if (onDrive) parts.push('On the drive');
  if (selected) parts.push('selected');
  return parts.join(', ');
}

const BADGE = 'rounded-full px-2 py-0.5 text-tiny font-semibold';

// Renders again only when one of its inputs changes. The markup follows the order of the card's
// name, with blanks between its lines, so that what is seen reads as what is heard: the badges,
// placed absolutely, come last.
export const MovieCard = memo(function MovieCard({
  movie,
  selected,
  watched,
  onDrive,
  onToggle,
  tabIndex,
}: MovieCardProps) {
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
      aria-label={movieCardName(movie, watched, selected, onDrive)}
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
      {(watched || onDrive) && (
        <span className="absolute top-2 right-2 z-10 flex flex-col items-end gap-1">
          {watched && (
            <span className={cn(BADGE, 'border border-success bg-success-line text-success-text')}>
              <span aria-hidden="true">✓ </span>Watched
            </span>
          )}{' '}
          {onDrive && (
            <span className={cn(BADGE, 'border border-accent bg-page/90 text-accent-text')}>On the drive</span>
          )}
        </span>
      )}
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
