import { defaultRangeExtractor, type Range } from '@tanstack/react-virtual';
import { type FocusEvent, type KeyboardEvent, type RefObject, useCallback, useEffect, useRef, useState } from 'react';

import { rovingTarget } from '@/utils/roving-target';

// One Tab stop for a virtualised collection of `items` in `columns` columns: the element of each
// item carries its id in `attribute` (for example data-movie-id), the arrows, Page Up and Down,
// Home and End move the stop and the focus, and an item focused by the mouse or by Tab takes the
// stop. The stop stays on its item through filtering, and falls to the first item when its item is
// filtered away.
export function useRovingStop(
  items: { id: number }[],
  attribute: `data-${string}`,
  columns: number,
  container: RefObject<HTMLElement | null>,
) {
  const [stopId, setStopId] = useState<number | null>(null);
  const found = stopId === null ? -1 : items.findIndex(({ id }) => id === stopId);
  const stop = found === -1 ? 0 : found;
  const focusPending = useRef(false);

  // After a key moved the stop, its item is in the page: focus it.
  useEffect(() => {
    if (!focusPending.current || stopId === null) return;
    focusPending.current = false;
    container.current?.querySelector<HTMLElement>(`[${attribute}="${stopId}"]`)?.focus();
  }, [stopId, attribute, container]);

  const idOf = (target: EventTarget) => (target instanceof HTMLElement ? target.getAttribute(attribute) : null);

  // `scrollTo(index)` brings the item at `index` into the virtualiser's range.
  const onKeyDown = (event: KeyboardEvent, scrollTo: (index: number) => void) => {
    if (idOf(event.target) === null) return;
    const next = rovingTarget(event.key, stop, items.length, columns);
    if (next === null) return;
    event.preventDefault();
    scrollTo(next);
    focusPending.current = true;
    setStopId(items[next].id);
  };

  const onFocus = (event: FocusEvent) => {
    const id = idOf(event.target);
    if (id !== null && Number(id) !== stopId) setStopId(Number(id));
  };

  return { stop, onKeyDown, onFocus };
}

// The virtualiser's range, always with the virtual item at `kept`, so that the stop stays in the
// page however far the list scrolls.
export function useRangeKeeping(kept: number) {
  return useCallback(
    (range: Range) => {
      const indexes = defaultRangeExtractor(range);
      if (kept >= range.count || indexes.includes(kept)) return indexes;
      return [...indexes, kept].sort((a, b) => a - b);
    },
    [kept],
  );
}
