import { SETTINGS_SECTIONS, type SettingsSection } from '@/app/tabs';
import type { SaveStatus } from '@/app/use-settings';
import { Button } from '@/components/ui/button';
import { NavItem } from '@/components/ui/nav-item';
import { ConnectionsSettings } from '@/features/settings/components/connections-settings';
import { StorageSettings } from '@/features/settings/components/storage-settings';
import type { SettingsFormProps } from '@/types/settings';

interface SettingsTabProps extends SettingsFormProps {
  section: SettingsSection;
  onSectionChange: (section: SettingsSection) => void;
  saving: boolean;
  saveStatus: SaveStatus;
  saveDetail: string | null;
  onSave: () => void;
}

export function SettingsTab({
  section,
  onSectionChange,
  config,
  onChange,
  saving,
  saveStatus,
  saveDetail,
  onSave,
}: SettingsTabProps) {
  return (
    <>
      <nav
        aria-label="Settings sections"
        className="h-full w-menu shrink-0 space-y-1 border-r border-line bg-panel p-3"
      >
        {SETTINGS_SECTIONS.map(({ id, label }) => (
          <NavItem
            key={id}
            active={section === id}
            aria-current={section === id ? 'page' : undefined}
            onClick={() => onSectionChange(id)}
            className="block w-full px-3 py-2 text-left"
          >
            {label}
          </NavItem>
        ))}
      </nav>
      <div className="h-full min-w-0 flex-1 overflow-y-auto">
        <div className="w-full max-w-settings p-8">
          {section === 'connections' ? (
            <ConnectionsSettings config={config} onChange={onChange} />
          ) : (
            <StorageSettings config={config} onChange={onChange} />
          )}
          <div className="mt-6 flex items-center gap-4">
            <Button onClick={onSave} disabled={saving}>
              {saving ? 'Saving…' : 'Save Settings'}
            </Button>
            <span role="status" className="text-small font-medium">
              {saveStatus === 'saved' && <span className="text-success-text">✓ Saved</span>}
              {saveStatus === 'error' && <span className="text-danger-text">✗ Save failed — check console</span>}
            </span>
          </div>
          {saveStatus === 'error' && saveDetail && (
            <p className="mt-2 font-mono text-caption break-all text-danger-text">{saveDetail}</p>
          )}
        </div>
      </div>
    </>
  );
}
