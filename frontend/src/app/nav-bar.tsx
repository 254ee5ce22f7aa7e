import { type KeyboardEvent, useRef } from 'react';

import { TABS, type Tab, tabId, tabPanelId } from '@/app/tabs';
import { NavItem } from '@/components/ui/nav-item';

interface NavBarProps {
  tab: Tab;
  onTabChange: (tab: Tab) => void;
}

// Which tab a key moves to from `index`: arrows wrap round, Home and End go to either end.
function tabForKey(key: string, index: number) {
  const last = TABS.length - 1;
  if (key === 'ArrowRight') return index === last ? 0 : index + 1;
  if (key === 'ArrowLeft') return index === 0 ? last : index - 1;
  if (key === 'Home') return 0;
  if (key === 'End') return last;
  return null;
}

// The tabs are one Tab stop; the arrow keys move between them and show the tab they reach.
export function NavBar({ tab, onTabChange }: NavBarProps) {
  const buttons = useRef<(HTMLButtonElement | null)[]>([]);
  const onKeyDown = (event: KeyboardEvent, index: number) => {
    const next = tabForKey(event.key, index);
    if (next === null) return;
    event.preventDefault();
    onTabChange(TABS[next].id);
    buttons.current[next]?.focus();
  };
  return (
    <header className="flex h-nav shrink-0 items-center justify-between border-b border-line-strong bg-surface px-6">
      <h1 className="text-lg font-bold text-white">🧳 Wayfold</h1>
      <div role="tablist" aria-label="Sections" className="flex gap-1">
        {TABS.map(({ id, label }, index) => (
          <NavItem
            key={id}
            ref={(button) => void (buttons.current[index] = button)}
            id={tabId(id)}
            role="tab"
            active={tab === id}
            aria-selected={tab === id}
            aria-controls={tabPanelId(id)}
            tabIndex={tab === id ? 0 : -1}
            onClick={() => onTabChange(id)}
            onKeyDown={(event) => onKeyDown(event, index)}
            className="px-4 py-2"
          >
            {label}
          </NavItem>
        ))}
      </div>
    </header>
  );
}
