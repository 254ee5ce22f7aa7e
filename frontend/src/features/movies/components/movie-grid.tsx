import { useVirtualizer } from '@tanstack/react-virtual';
import { memo, useCallback, useLayoutEffect, useRef, useState } from 'react';

import { CAPTION_HEIGHT, CARD_BORDER, MovieCard } from '@/features/movies/components/movie-card';
import { useRangeKeeping, useRovingStop } from '@/hooks/use-roving-stop';
import type { MovieRecord } from '@/types/api';

const MIN_CARD_WIDTH = 140;
const GAP = 12;
const PADDING = 20;

interface MovieGridProps {
  movies: MovieRecord[];
  selectedIds: Set<number>;
  watchedIds: Set<number>;
  // Radarr ids of the movies found on the drive; null before the drive has answered.
  onDriveIds: Set<number> | null;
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
//
// The grid is one Tab stop: the arrow keys, Home and End move the focus from card to card, and the
// card that holds the stop stays in the page however far the grid scrolls.
export const MovieGrid = memo(function MovieGrid({
  movies,
  selectedIds,
  watchedIds,
  onDriveIds,
  onToggle,
}: MovieGridProps) {
  const scrollRef = useRef<HTMLElement>(null);
  const width = useInnerWidth(scrollRef);
  const inner = Math.max(0, width - 2 * PADDING);
  const columns = Math.max(1, Math.floor((inner + GAP) / (MIN_CARD_WIDTH + GAP)));
  const cardWidth = (inner - (columns - 1) * GAP) / columns;
  const rowHeight = (cardWidth - 2 * CARD_BORDER) * 1.5 + 2 * CARD_BORDER + CAPTION_HEIGHT;

  const roving = useRovingStop(movies, 'data-movie-id', columns, scrollRef);

  // The virtualiser hands out fresh positions on every render; nothing here memoises them.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count: Math.ceil(movies.length / columns),
    getScrollElement: () => scrollRef.current,
    estimateSize: useCallback(() => rowHeight, [rowHeight]),
    rangeExtractor: useRangeKeeping(Math.floor(roving.stop / columns)),
    gap: GAP,
    paddingStart: PADDING,
    paddingEnd: PADDING,
    overscan: 2,
  });

  return (
    <section ref={scrollRef} aria-label="Movie grid" className="min-h-0 flex-1 overflow-y-auto">
      {movies.length > 0 && (
        <div
          role="grid"
          aria-label="Movies"
          aria-rowcount={virtualizer.options.count}
          aria-colcount={columns}
          onKeyDown={(event) =>
            roving.onKeyDown(event, (index) =>
              virtualizer.scrollToIndex(Math.floor(index / columns), { align: 'auto' }),
            )
          }
          onFocus={roving.onFocus}
          className="relative w-full"
          style={{ height: virtualizer.getTotalSize() }}
        >
          {virtualizer.getVirtualItems().map((row) => (
            <div
              key={row.key}
              role="row"
              aria-rowindex={row.index + 1}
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
              {movies.slice(row.index * columns, (row.index + 1) * columns).map((movie, column) => (
                <div key={movie.id} role="gridcell" aria-colindex={column + 1} className="min-w-0">
                  <MovieCard
                    movie={movie}
                    selected={selectedIds.has(movie.id)}
                    watched={watchedIds.has(movie.tmdbId)}
                    onDrive={onDriveIds?.has(movie.id) ?? false}
                    onToggle={onToggle}
                    tabIndex={row.index * columns + column === roving.stop ? 0 : -1}
                  />
                </div>
              ))}
            </div>
          ))}
        </div>
      )}
      {movies.length === 0 && <p className="text-center text-muted">No movies match your filters</p>}
    </section>
  );
});
