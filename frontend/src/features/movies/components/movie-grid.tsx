import { defaultRangeExtractor, useVirtualizer } from '@tanstack/react-virtual';
import { type KeyboardEvent, memo, useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';

import { CAPTION_HEIGHT, CARD_BORDER, MovieCard } from '@/features/movies/components/movie-card';
import type { MovieRecord } from '@/types/records';
import { rovingTarget } from '@/utils/roving-target';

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
//
// The grid is one Tab stop: the arrow keys, Home and End move the focus from card to card, and the
// card that holds the stop stays in the page however far the grid scrolls.
export const MovieGrid = memo(function MovieGrid({ movies, selectedIds, watchedIds, onToggle }: MovieGridProps) {
  const scrollRef = useRef<HTMLElement>(null);
  const width = useInnerWidth(scrollRef);
  const inner = Math.max(0, width - 2 * PADDING);
  const columns = Math.max(1, Math.floor((inner + GAP) / (MIN_CARD_WIDTH + GAP)));
  const cardWidth = (inner - (columns - 1) * GAP) / columns;
  const rowHeight = (cardWidth - 2 * CARD_BORDER) * 1.5 + 2 * CARD_BORDER + CAPTION_HEIGHT;

  // The movie that holds the tab stop; the first one when it is filtered away.
  const [stopId, setStopId] = useState<number | null>(null);
  const found = stopId === null ? -1 : movies.findIndex(({ id }) => id === stopId);
  const stop = found === -1 ? 0 : found;
  const stopRow = Math.floor(stop / columns);
  const focusPending = useRef(false);

  // The virtualiser hands out fresh positions on every render; nothing here memoises them.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count: Math.ceil(movies.length / columns),
    getScrollElement: () => scrollRef.current,
    estimateSize: useCallback(() => rowHeight, [rowHeight]),
    rangeExtractor: useCallback(
      (range: Parameters<typeof defaultRangeExtractor>[0]) => {
        const rows = defaultRangeExtractor(range);
        if (stopRow >= range.count || rows.includes(stopRow)) return rows;
        return [...rows, stopRow].sort((a, b) => a - b);
      },
      [stopRow],
    ),
    gap: GAP,
    paddingStart: PADDING,
    paddingEnd: PADDING,
    overscan: 2,
  });

  // After a key moved the stop, the card it reached is in the page: focus it.
  useEffect(() => {
    if (!focusPending.current || stopId === null) return;
    focusPending.current = false;
    scrollRef.current?.querySelector<HTMLElement>(`[data-movie-id="${stopId}"]`)?.focus();
  }, [stopId]);

  const onKeyDown = (event: KeyboardEvent) => {
    if (!(event.target instanceof HTMLElement) || !event.target.dataset.movieId) return;
    const next = rovingTarget(event.key, stop, movies.length, columns);
    if (next === null) return;
    event.preventDefault();
    virtualizer.scrollToIndex(Math.floor(next / columns), { align: 'auto' });
    focusPending.current = true;
    setStopId(movies[next].id);
  };

  // A card focused by the mouse or by Tab takes the stop.
  const onFocus = (event: React.FocusEvent) => {
    const id = event.target instanceof HTMLElement ? event.target.dataset.movieId : undefined;
    if (id !== undefined && Number(id) !== stopId) setStopId(Number(id));
  };

  return (
    <section ref={scrollRef} aria-label="Movie grid" className="min-h-0 flex-1 overflow-y-auto">
      {movies.length > 0 && (
        <div
          role="grid"
          aria-label="Movies"
          aria-rowcount={virtualizer.options.count}
          aria-colcount={columns}
          onKeyDown={onKeyDown}
          onFocus={onFocus}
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
                    onToggle={onToggle}
                    tabIndex={row.index * columns + column === stop ? 0 : -1}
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
