import { cn } from '@/utils/cn';

// A toolbar's count, last in its row: one line that keeps a least width, so a count that changes
// its width moves no control and never stands a word to a line; cut short, it is read in full on
// hover.
export const COUNT_CLASSES = 'min-w-32 flex-1 truncate text-right text-small text-muted tabular-nums';

export const toolbarControl = 'rounded-control border border-edge bg-surface px-3 py-1.5 text-fg focus:border-accent';

interface ToolbarSelectProps {
  label: string;
  value: string;
  options: { value: string; label: string }[];
  onChange: (value: string) => void;
  // A first option of empty value, meaning all (or any).
  allLabel?: string;
}

export function ToolbarSelect({ label, value, options, onChange, allLabel }: ToolbarSelectProps) {
  return (
    <select
      aria-label={label}
      value={value}
      onChange={(event) => onChange(event.target.value)}
      className={toolbarControl}
    >
      {allLabel !== undefined && <option value="">{allLabel}</option>}
      {options.map((option) => (
        <option key={option.value} value={option.value}>
          {option.label}
        </option>
      ))}
    </select>
  );
}

// "↺", asking the server behind the catalogue again.
export function RefreshButton({ title, onClick }: { title: string; onClick: () => void }) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      onClick={onClick}
      className="rounded-control px-2 py-1 text-lg text-muted hover:bg-line hover:text-fg"
    >
      ↺
    </button>
  );
}

// A filter that is on or off, its state in aria-pressed.
export function FilterToggle({ on, label, onChange }: { on: boolean; label: string; onChange: (on: boolean) => void }) {
  return (
    <button
      type="button"
      aria-pressed={on}
      onClick={() => onChange(!on)}
      className={cn(
        'rounded-full border px-3 py-1 text-small font-semibold whitespace-nowrap',
        on ? 'border-accent bg-highlight text-accent-text' : 'border-line bg-line text-muted',
      )}
    >
      {label}
    </button>
  );
}

interface ToolbarSearchProps {
  label: string;
  placeholder: string;
  value: string;
  onChange: (value: string) => void;
  // Enter: on to the results.
  onEnter?: () => void;
}

export function ToolbarSearch(props: ToolbarSearchProps) {
  return (
    <input
      type="search"
      aria-label={props.label}
      placeholder={props.placeholder}
      value={props.value}
      onChange={(event) => props.onChange(event.target.value)}
      onKeyDown={(event) => {
        if (event.key !== 'Enter' || !props.onEnter) return;
        event.preventDefault();
        props.onEnter();
      }}
      className={cn(toolbarControl, 'w-52')}
    />
  );
}
