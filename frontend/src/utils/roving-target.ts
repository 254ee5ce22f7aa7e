// Where a key moves the focus among `count` items laid out in `columns` columns (1 for a list),
// from the item at `from`: the arrows by one item or one row, Page Up and Page Down by five rows,
// Home and End to the first and the last item. Down from the row above a short last row lands on
// the last item. Null for any other key, and at an edge, where the focus stays put.
export function rovingTarget(key: string, from: number, count: number, columns = 1): number | null {
  if (count === 0) return null;
  const last = count - 1;
  const row = (index: number) => Math.floor(index / columns);
  const moves: Record<string, () => number> = {
    ArrowRight: () => (columns > 1 ? from + 1 : -1),
    ArrowLeft: () => (columns > 1 ? from - 1 : -1),
    ArrowDown: () => (row(from) < row(last) ? Math.min(last, from + columns) : -1),
    ArrowUp: () => from - columns,
    PageDown: () => Math.min(last, from + 5 * columns),
    PageUp: () => Math.max(0, from - 5 * columns),
    Home: () => 0,
    End: () => last,
  };
  const next = moves[key]?.();
  return next === undefined || next < 0 || next > last || next === from ? null : next;
}
