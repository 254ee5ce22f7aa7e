import { useState } from 'react';

import { MoviesTab, ShowsTab } from '@/app/catalogue-tabs';
import { DemoBanner } from '@/app/demo-banner';
import { missingSetupItems } from '@/app/missing-setup';
import { NavBar } from '@/app/nav-bar';
import { SettingsTab } from '@/app/settings-tab';
import { SetupBanner } from '@/app/setup-banner';
import type { SettingsSection, Tab } from '@/app/tabs';
import { useSettings } from '@/app/use-settings';

// Only the current tab's views exist; the store and the settings record outlive a tab switch.
export function App() {
  const [tab, setTab] = useState<Tab>('movies');
  const [settingsSection, setSettingsSection] = useState<SettingsSection>('connections');
  const { config, settingsLoaded, saving, saveStatus, updateField, save } = useSettings();
  const missing = settingsLoaded ? missingSetupItems(config) : [];

  return (
    <div className="flex h-full flex-col overflow-hidden">
      <DemoBanner />
      <SetupBanner items={missing} onGoToSettings={() => setTab('settings')} />
      <NavBar tab={tab} onTabChange={setTab} />
      <main className="flex min-h-0 flex-1 overflow-hidden">
        {tab === 'movies' && <MoviesTab config={config} />}
        {tab === 'shows' && <ShowsTab config={config} />}
        {tab === 'settings' && (
          <SettingsTab
            section={settingsSection}
            onSectionChange={setSettingsSection}
            config={config}
            onChange={updateField}
            saving={saving}
            saveStatus={saveStatus}
            onSave={save}
          />
        )}
      </main>
    </div>
  );
}
