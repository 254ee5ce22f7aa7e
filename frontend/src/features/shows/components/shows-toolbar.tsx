import type { ShowFilters, ShowSortKey } from '@/features/shows/utils/show-values';
import type { TagRecord } from '@/types/records';
import { cn } from '@/utils/cn';

export interface ShowsToolbarFilters extends ShowFilters {
  sort: ShowSortKey;
}

interface ShowsToolbarProps {
  filters: ShowsToolbarFilters;
  onFiltersChange: (change: Partial<ShowsToolbarFilters>) => void;
  tags: TagRecord[];
  visibleCount: number;
  selectedCount: number;
  onRefresh: () => void;
}

const SORTS: { key: ShowSortKey; label: string }[] = [
  { key: 'title', label: 'A–Z' },
  { key: 'year', label: 'Newest first' },
  { key: 'size', label: 'Largest first' },
];

const SIZES = ['1', '5', '10', '20', '50', '100'];

const control =
  'rounded-control border border-line-strong bg-surface px-3 py-1.5 text-fg outline-none focus:border-accent';

export function ShowsToolbar({
  filters,
  onFiltersChange,
  tags,
  visibleCount,
  selectedCount,
  onRefresh,
}: ShowsToolbarProps) {
  return (
    <div className="flex shrink-0 flex-wrap items-center gap-x-2.5 gap-y-2 border-b border-line bg-toolbar px-5 py-3">
      <input
        type="search"
        aria-label="Search shows"
        placeholder="Search shows…"
        value={filters.search}
        onChange={(event) => onFiltersChange({ search: event.target.value })}
        className={cn(control, 'w-52')}
      />
      <select
        aria-label="Sort"
        value={filters.sort}
        onChange={(event) => onFiltersChange({ sort: event.target.value as ShowSortKey })}
        className={control}
      >
        {SORTS.map(({ key, label }) => (
          <option key={key} value={key}>
            {label}
          </option>
        ))}
      </select>
      {tags.length > 0 && (
        <select
          aria-label="Tag"
          value={filters.tag}
          onChange={(event) => onFiltersChange({ tag: event.target.value })}
          className={control}
        >
          <option value="">All tags</option>
          {tags.map(({ id, label }) => (
            <option key={id} value={String(id)}>
              {label}
            </option>
          ))}
        </select>
      )}
      <select
        aria-label="Minimum size"
        value={filters.minSize}
        onChange={(event) => onFiltersChange({ minSize: event.target.value })}
        className={control}
      >
        <option value="">Any size</option>
        {SIZES.map((size) => (
          <option key={size} value={size}>
            {size} GB+
          </option>
        ))}
      </select>
      <span className="flex-1" />
      <span role="status" className="text-small whitespace-nowrap text-muted">
        {visibleCount} shows · {selectedCount} season{selectedCount === 1 ? '' : 's'} selected
      </span>
      <button
        type="button"
        title="Refresh from Sonarr"
        aria-label="Refresh from Sonarr"
        onClick={onRefresh}
        className="rounded-control px-2 py-1 text-lg text-muted hover:bg-line hover:text-fg"
      >
        ↺
      </button>
    </div>
  );
}
