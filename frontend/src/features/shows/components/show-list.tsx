import { useVirtualizer } from '@tanstack/react-virtual';
import { memo, useRef } from 'react';

import { type CardMemory, ShowCard } from '@/features/shows/components/show-card';
import { useRangeKeeping, useRovingStop } from '@/hooks/use-roving-stop';
import type { SeasonSelection } from '@/stores/app-store';
import type { EpisodeRecord, ShowRecord } from '@/types/api';
import type { StorageConfig } from '@/types/settings';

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
  const roving = useRovingStop(shows, 'data-show-id', 1, scrollRef);
  const virtualizer = useVirtualizer({
    rangeExtractor: useRangeKeeping(roving.stop),
    count: shows.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => COLLAPSED_HEIGHT,
    getItemKey: (index) => shows[index].id,
    gap: GAP,
    paddingStart: PADDING,
    paddingEnd: PADDING,
    overscan: 4,
  });

  return (
    <section
      ref={scrollRef}
      aria-label="Show list"
      onKeyDown={(event) => roving.onKeyDown(event, (index) => virtualizer.scrollToIndex(index, { align: 'auto' }))}
      onFocus={roving.onFocus}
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
                  tabStop={item.index === roving.stop}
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
