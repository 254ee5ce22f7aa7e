import type { SortKey } from '@/features/movies/utils/visible-movies';
import type { TagRecord } from '@/types/api';
import { RefreshButton, ToolbarSearch, ToolbarSelect } from '@/components/ui/toolbar-controls';
import { cn } from '@/utils/cn';

export interface ToolbarFilters {
  search: string;
  genre: string;
  sort: SortKey;
  tag: string;
}

interface MoviesToolbarProps {
  filters: ToolbarFilters;
  onFiltersChange: (change: Partial<ToolbarFilters>) => void;
  genres: string[];
  tags: TagRecord[];
  visibleCount: number;
  selectedCount: number;
  hideWatched: boolean;
  // Movies the other filters let through that are left out because they are watched.
  hiddenCount: number;
  onHideWatchedChange: (hideWatched: boolean) => void;
  onRefresh: () => void;
  onSearchEnter: () => void;
}

const SORTS: { value: SortKey; label: string }[] = [
  { value: 'title', label: 'A–Z' },
  { value: 'year', label: 'Newest first' },
  { value: 'size', label: 'Largest first' },
];

export function MoviesToolbar({
  filters,
  onFiltersChange,
  genres,
  tags,
  visibleCount,
  selectedCount,
  hideWatched,
  hiddenCount,
  onHideWatchedChange,
  onRefresh,
  onSearchEnter,
}: MoviesToolbarProps) {
  return (
    // One row where the column is wide enough; beside both side panels it wraps rather than scrolls.
    <div className="flex shrink-0 flex-wrap items-center gap-x-2.5 gap-y-2 border-b border-line bg-toolbar px-5 py-3">
      <ToolbarSearch
        label="Search movies"
        placeholder="Search movies…"
        value={filters.search}
        onChange={(search) => onFiltersChange({ search })}
        onEnter={onSearchEnter}
      />
      <ToolbarSelect
        label="Genre"
        allLabel="All genres"
        value={filters.genre}
        options={genres.map((genre) => ({ value: genre, label: genre }))}
        onChange={(genre) => onFiltersChange({ genre })}
      />
      <ToolbarSelect
        label="Sort"
        value={filters.sort}
        options={SORTS}
        onChange={(sort) => onFiltersChange({ sort: sort as SortKey })}
      />
      {tags.length > 0 && (
        <ToolbarSelect
          label="Tag"
          allLabel="All tags"
          value={filters.tag}
          options={tags.map(({ id, label }) => ({ value: String(id), label }))}
          onChange={(tag) => onFiltersChange({ tag })}
        />
      )}
      <span className="flex-1" />
      <span role="status" className="text-small whitespace-nowrap text-muted">
        {visibleCount} movies{hiddenCount > 0 && ` · ${hiddenCount} watched hidden`} · {selectedCount} selected
      </span>
      <RefreshButton title="Refresh from Radarr" onClick={onRefresh} />
      <button
        type="button"
        aria-pressed={hideWatched}
        onClick={() => onHideWatchedChange(!hideWatched)}
        className={cn(
          'rounded-full border px-3 py-1 text-small font-semibold whitespace-nowrap',
          hideWatched ? 'border-accent bg-highlight text-accent-text' : 'border-line bg-line text-muted',
        )}
      >
        {hideWatched ? 'Watched hidden' : 'Watched shown'}
      </button>
    </div>
  );
}
