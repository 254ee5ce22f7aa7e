import { defaultRangeExtractor, useVirtualizer } from '@tanstack/react-virtual';
import { type FocusEvent, type KeyboardEvent, memo, useCallback, useEffect, useRef, useState } from 'react';

import { type CardMemory, ShowCard } from '@/features/shows/components/show-card';
import type { SeasonSelection } from '@/stores/app-store';
import type { EpisodeRecord, ShowRecord } from '@/types/records';
import type { StorageConfig } from '@/types/settings';
import { rovingTarget } from '@/utils/roving-target';

const GAP = 12;
const PADDING = 20;
// A collapsed card: the 72 px poster, its padding and borders. Expanded cards are measured.
const COLLAPSED_HEIGHT = 100;

const NO_SELECTION: SeasonSelection[] = [];

interface ShowListProps {
  shows: ShowRecord[];
  selections: Map<number, SeasonSelection[]>;
  episodes: Record<number, EpisodeRecord[]>;
  onSeasonToggle: (show: ShowRecord, seasonNumber: number, unwatchedOnly: boolean) => void;
  onExpand: (seriesId: number) => void;
  storageConfig: StorageConfig;
  memory: Map<number, CardMemory>;
}

// Only the cards near the viewport are in the page; each is measured, since an expanded card
// grows with its seasons. The card headers are one Tab stop: the up and down arrows, Home and End
// move the focus from show to show, and the card that holds the stop stays in the page.
export const ShowList = memo(function ShowList({ shows, selections, ...cardProps }: ShowListProps) {
  const scrollRef = useRef<HTMLElement>(null);
  const [stopId, setStopId] = useState<number | null>(null);
  const found = stopId === null ? -1 : shows.findIndex(({ id }) => id === stopId);
  const stop = found === -1 ? 0 : found;
  const focusPending = useRef(false);
  const virtualizer = useVirtualizer({
    rangeExtractor: useCallback(
      (range: Parameters<typeof defaultRangeExtractor>[0]) => {
        const items = defaultRangeExtractor(range);
        if (stop >= range.count || items.includes(stop)) return items;
        return [...items, stop].sort((a, b) => a - b);
      },
      [stop],
    ),
    count: shows.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => COLLAPSED_HEIGHT,
    getItemKey: (index) => shows[index].id,
    gap: GAP,
    paddingStart: PADDING,
    paddingEnd: PADDING,
    overscan: 4,
  });

  // After a key moved the stop, the header it reached is in the page: focus it.
  useEffect(() => {
    if (!focusPending.current || stopId === null) return;
    focusPending.current = false;
    scrollRef.current?.querySelector<HTMLElement>(`[data-show-id="${stopId}"]`)?.focus();
  }, [stopId]);

  const onKeyDown = (event: KeyboardEvent) => {
    if (!(event.target instanceof HTMLElement) || !event.target.dataset.showId) return;
    const next = rovingTarget(event.key, stop, shows.length);
    if (next === null) return;
    event.preventDefault();
    virtualizer.scrollToIndex(next, { align: 'auto' });
    focusPending.current = true;
    setStopId(shows[next].id);
  };

  // A header focused by the mouse or by Tab takes the stop.
  const onFocus = (event: FocusEvent) => {
    const id = event.target instanceof HTMLElement ? event.target.dataset.showId : undefined;
    if (id !== undefined && Number(id) !== stopId) setStopId(Number(id));
  };

  return (
    <section
      ref={scrollRef}
      aria-label="Show list"
      onKeyDown={onKeyDown}
      onFocus={onFocus}
      className="min-h-0 flex-1 overflow-y-auto"
    >
      {shows.length === 0 ? (
        <p className="p-10 text-center text-muted">No shows match your search</p>
      ) : (
        <div className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
          {virtualizer.getVirtualItems().map((item) => {
            const show = shows[item.index];
            return (
              <div
                key={item.key}
                ref={virtualizer.measureElement}
                data-index={item.index}
                className="absolute"
                style={{ top: 0, left: PADDING, right: PADDING, transform: `translateY(${item.start}px)` }}
              >
                <ShowCard
                  show={show}
                  selectedSeasons={selections.get(show.id) ?? NO_SELECTION}
                  tabStop={item.index === stop}
                  {...cardProps}
                />
              </div>
            );
          })}
        </div>
      )}
    </section>
  );
});
