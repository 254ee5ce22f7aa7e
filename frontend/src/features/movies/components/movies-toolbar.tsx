import type { SortKey } from '@/features/movies/utils/visible-movies';
import type { TagRecord } from '@/types/records';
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
  onHideWatchedChange: (hideWatched: boolean) => void;
  onRefresh: () => void;
}

const SORTS: { key: SortKey; label: string }[] = [
  { key: 'title', label: 'A–Z' },
  { key: 'year', label: 'Newest first' },
  { key: 'size', label: 'Largest first' },
];

const control =
  'rounded-control border border-line-strong bg-surface px-3 py-1.5 text-fg outline-none focus:border-accent';

export function MoviesToolbar({
  filters,
  onFiltersChange,
  genres,
  tags,
  visibleCount,
  selectedCount,
  hideWatched,
  onHideWatchedChange,
  onRefresh,
}: MoviesToolbarProps) {
  return (
    // One row where the column is wide enough; beside both side panels it wraps rather than scrolls.
    <div className="flex shrink-0 flex-wrap items-center gap-x-2.5 gap-y-2 border-b border-line bg-toolbar px-5 py-3">
      <input
        type="search"
        aria-label="Search movies"
        placeholder="Search movies…"
        value={filters.search}
        onChange={(event) => onFiltersChange({ search: event.target.value })}
        className={cn(control, 'w-52')}
      />
      <FilterSelect
        label="Genre"
        allLabel="All genres"
        value={filters.genre}
        options={genres.map((genre) => ({ value: genre, label: genre }))}
        onChange={(genre) => onFiltersChange({ genre })}
      />
      <select
        aria-label="Sort"
        value={filters.sort}
        onChange={(event) => onFiltersChange({ sort: event.target.value as SortKey })}
        className={control}
      >
        {SORTS.map(({ key, label }) => (
          <option key={key} value={key}>
            {label}
          </option>
        ))}
      </select>
      {tags.length > 0 && (
        <FilterSelect
          label="Tag"
          allLabel="All tags"
          value={filters.tag}
          options={tags.map(({ id, label }) => ({ value: String(id), label }))}
          onChange={(tag) => onFiltersChange({ tag })}
        />
      )}
      <span className="flex-1" />
      <span role="status" className="text-small whitespace-nowrap text-muted">
        {visibleCount} movies · {selectedCount} selected
      </span>
      <button
        type="button"
        title="Refresh from Radarr"
        aria-label="Refresh from Radarr"
        onClick={onRefresh}
        className="rounded-control px-2 py-1 text-lg text-muted hover:bg-line hover:text-fg"
      >
        ↺
      </button>
      <button
        type="button"
        aria-pressed={hideWatched}
        onClick={() => onHideWatchedChange(!hideWatched)}
        className={cn(
          'rounded-full border px-3 py-1 text-small font-semibold whitespace-nowrap',
          hideWatched ? 'border-accent bg-highlight text-accent-text' : 'border-line bg-line text-muted',
        )}
      >
        {hideWatched ? 'Hide watched' : 'Show all'}
      </button>
    </div>
  );
}

interface FilterSelectProps {
  label: string;
  allLabel: string;
  value: string;
  options: { value: string; label: string }[];
  onChange: (value: string) => void;
}

// A filter whose empty value means all.
function FilterSelect({ label, allLabel, value, options, onChange }: FilterSelectProps) {
  return (
    <select aria-label={label} value={value} onChange={(event) => onChange(event.target.value)} className={control}>
      <option value="">{allLabel}</option>
      {options.map((option) => (
        <option key={option.value} value={option.value}>
          {option.label}
        </option>
      ))}
    </select>
  );
}
