export type Tab = 'movies' | 'shows' | 'settings';
export type SettingsSection = 'connections' | 'storage';

export const TABS: { id: Tab; label: string }[] = [
  { id: 'movies', label: '🎬 Movies' },
  { id: 'shows', label: '📺 TV Shows' },
  { id: 'settings', label: '⚙️ Settings' },
];

export const tabId = (tab: Tab) => `tab-${tab}`;
export const tabPanelId = (tab: Tab) => `tabpanel-${tab}`;

export const SETTINGS_SECTIONS: { id: SettingsSection; label: string }[] = [
  { id: 'connections', label: '🔗 Connections' },
  { id: 'storage', label: '📁 Storage' },
];
