import { TABS, type Tab } from '@/app/tabs';
import { cn } from '@/utils/cn';

interface NavBarProps {
  tab: Tab;
  onTabChange: (tab: Tab) => void;
}

export function NavBar({ tab, onTabChange }: NavBarProps) {
  return (
    <header className="flex h-nav shrink-0 items-center justify-between border-b border-line-strong bg-surface px-6">
      <h1 className="text-lg font-bold text-white">🧳 Wayfold</h1>
      <div role="tablist" aria-label="Sections" className="flex gap-1">
        {TABS.map(({ id, label }) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={tab === id}
            onClick={() => onTabChange(id)}
            className={cn(
              'rounded-control px-4 py-2 font-medium',
              tab === id ? 'bg-highlight text-accent-text' : 'text-muted hover:bg-line hover:text-fg',
            )}
          >
            {label}
          </button>
        ))}
      </div>
    </header>
  );
}
