import {
  COUNT_CLASSES,
  FilterToggle,
  RefreshButton,
  ToolbarSearch,
  ToolbarSelect,
} from '@/components/ui/toolbar-controls';
import type { ShowFilters, ShowSortKey } from '@/features/shows/utils/show-values';
import type { TagRecord } from '@/types/api';
import { plural } from '@/utils/plural';

export interface ShowsToolbarFilters extends ShowFilters {
  sort: ShowSortKey;
}

interface ShowsToolbarProps {
  filters: ShowsToolbarFilters;
  onFiltersChange: (change: Partial<ShowsToolbarFilters>) => void;
  tags: TagRecord[];
  visibleCount: number;
  selectedCount: number;
  // "Not on the drive": the shows known to be there whole left out.
  hideOnDrive: boolean;
  onDriveHiddenCount: number;
  onHideOnDriveChange: (hideOnDrive: boolean) => void;
  onRefresh: () => void;
}

const SORTS: { value: ShowSortKey; label: string }[] = [
  { value: 'title', label: 'A–Z' },
  { value: 'year', label: 'Newest first' },
  { value: 'size', label: 'Largest first' },
];

const SIZES = ['1', '5', '10', '20', '50', '100'].map((size) => ({ value: size, label: `${size} GB+` }));

export function ShowsToolbar({
  filters,
  onFiltersChange,
  tags,
  visibleCount,
  selectedCount,
  hideOnDrive,
  onDriveHiddenCount,
  onHideOnDriveChange,
  onRefresh,
}: ShowsToolbarProps) {
  const hidden = onDriveHiddenCount > 0 ? ` · ${onDriveHiddenCount} on the drive hidden` : '';
  const count = `${plural(visibleCount, 'show')}${hidden} · ${plural(selectedCount, 'season')} selected`;
  return (
    // One row where the column is wide enough; beside both side panels it wraps rather than scrolls.
    <div className="flex shrink-0 flex-wrap items-center gap-x-2.5 gap-y-2 border-b border-line bg-toolbar px-5 py-3">
      <ToolbarSearch
        label="Search shows"
        placeholder="Search shows…"
        value={filters.search}
        onChange={(search) => onFiltersChange({ search })}
      />
      <ToolbarSelect
        label="Sort"
        value={filters.sort}
        options={SORTS}
        onChange={(sort) => onFiltersChange({ sort: sort as ShowSortKey })}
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
      <ToolbarSelect
        label="Minimum size"
        allLabel="Any size"
        value={filters.minSize}
        options={SIZES}
        onChange={(minSize) => onFiltersChange({ minSize })}
      />
      <RefreshButton title="Refresh from Sonarr" onClick={onRefresh} />
      <FilterToggle on={hideOnDrive} label="Not on the drive" onChange={onHideOnDriveChange} />
      {/* Last, and free to grow or shrink at the row's end: a changing count moves no control. */}
      <span role="status" title={count} className={COUNT_CLASSES}>
        {count}
      </span>
    </div>
  );
}
