import { useVirtualizer } from '@tanstack/react-virtual';
import { memo, useCallback, useLayoutEffect, useRef, useState } from 'react';

import { CAPTION_HEIGHT, CARD_BORDER, MovieCard } from '@/features/movies/components/movie-card';
import type { MovieRecord } from '@/types/records';

const MIN_CARD_WIDTH = 140;
const GAP = 12;
const PADDING = 20;

interface MovieGridProps {
  movies: MovieRecord[];
  selectedIds: Set<number>;
  watchedIds: Set<number>;
  onToggle: (movie: MovieRecord) => void;
}

// The scroll area's inner width, measured before the first paint and on every resize.
function useInnerWidth(ref: React.RefObject<HTMLElement | null>) {
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const element = ref.current!;
    setWidth(element.clientWidth);
    const observer = new ResizeObserver(() => setWidth(element.clientWidth));
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref]);
  return width;
}

// As many columns of at least 140 px as fit. Only the rows near the viewport are in the page, so a
// catalogue of thousands scrolls and filters as quickly as a small one. Memoised, so that a keystroke
// paints the search box without waiting for the grid, which follows with the deferred search.
export const MovieGrid = memo(function MovieGrid({ movies, selectedIds, watchedIds, onToggle }: MovieGridProps) {
  const scrollRef = useRef<HTMLElement>(null);
  const width = useInnerWidth(scrollRef);
  const inner = Math.max(0, width - 2 * PADDING);
  const columns = Math.max(1, Math.floor((inner + GAP) / (MIN_CARD_WIDTH + GAP)));
  const cardWidth = (inner - (columns - 1) * GAP) / columns;
  const rowHeight = (cardWidth - 2 * CARD_BORDER) * 1.5 + 2 * CARD_BORDER + CAPTION_HEIGHT;

  // The virtualiser hands out fresh positions on every render; nothing here memoises them.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count: Math.ceil(movies.length / columns),
    getScrollElement: () => scrollRef.current,
    estimateSize: useCallback(() => rowHeight, [rowHeight]),
    gap: GAP,
    paddingStart: PADDING,
    paddingEnd: PADDING,
    overscan: 2,
  });

  return (
    <section ref={scrollRef} aria-label="Movie grid" className="min-h-0 flex-1 overflow-y-auto">
      <div className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((row) => (
          <div
            key={row.key}
            className="absolute grid"
            style={{
              top: 0,
              left: PADDING,
              right: PADDING,
              height: rowHeight,
              transform: `translateY(${row.start}px)`,
              gap: GAP,
              gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))`,
            }}
          >
            {movies.slice(row.index * columns, (row.index + 1) * columns).map((movie) => (
              <MovieCard
                key={movie.id}
                movie={movie}
                selected={selectedIds.has(movie.id)}
                watched={watchedIds.has(movie.tmdbId)}
                onToggle={onToggle}
              />
            ))}
          </div>
        ))}
      </div>
      {movies.length === 0 && <p className="text-center text-muted">No movies match your filters</p>}
    </section>
  );
});
