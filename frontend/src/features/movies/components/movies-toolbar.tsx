import type { SortKey } from '@/features/movies/utils/visible-movies';
import type { TagRecord } from '@/types/api';
import {
  COUNT_CLASSES,
  FilterToggle,
  RefreshButton,
  ToolbarSearch,
  ToolbarSelect,
} from '@/components/ui/toolbar-controls';
import { plural } from '@/utils/plural';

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
  // "Not on the drive": the movies found there left out.
  hideOnDrive: boolean;
  // Movies the other filters let through that are left out because they are on the drive.
  onDriveHiddenCount: number;
  onHideOnDriveChange: (hideOnDrive: boolean) => void;
  onRefresh: () => void;
  onSearchEnter: () => void;
}

// The counts of the movies shown, left out and picked.
export function movieCount(visible: number, watchedHidden: number, onDriveHidden: number, selected: number) {
  let text = plural(visible, 'movie');
  if (watchedHidden > 0) text += ` · ${watchedHidden} watched hidden`;
  if (onDriveHidden > 0) text += ` · ${onDriveHidden} on the drive hidden`;
  return `${text} · ${selected} selected`;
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
  hideOnDrive,
  onDriveHiddenCount,
  onHideOnDriveChange,
  onRefresh,
  onSearchEnter,
}: MoviesToolbarProps) {
  const count = movieCount(visibleCount, hiddenCount, onDriveHiddenCount, selectedCount);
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
      <RefreshButton title="Refresh from Radarr" onClick={onRefresh} />
      <FilterToggle
        on={hideWatched}
        label={hideWatched ? 'Watched hidden' : 'Watched shown'}
        onChange={onHideWatchedChange}
      />
      <FilterToggle on={hideOnDrive} label="Not on the drive" onChange={onHideOnDriveChange} />
      {/* Last, and free to grow or shrink at the row's end: a changing count moves no control. */}
      <span role="status" title={count} className={COUNT_CLASSES}>
        {count}
      </span>
    </div>
  );
}
