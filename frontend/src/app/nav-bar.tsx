import { TABS, type Tab } from '@/app/tabs';
import { NavItem } from '@/components/ui/nav-item';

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
          <NavItem
            key={id}
            role="tab"
            active={tab === id}
            aria-selected={tab === id}
            onClick={() => onTabChange(id)}
            className="px-4 py-2"
          >
            {label}
          </NavItem>
        ))}
      </div>
    </header>
  );
}
