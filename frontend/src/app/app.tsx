import { useState } from 'react';

import { MoviesTab, ShowsTab } from '@/app/catalogue-tabs';
import { DemoBanner } from '@/app/demo-banner';
import { missingSetupItems } from '@/app/missing-setup';
import { NavBar } from '@/app/nav-bar';
import { SettingsTab } from '@/app/settings-tab';
import { SetupBanner } from '@/app/setup-banner';
import { type SettingsSection, type Tab, tabId, tabPanelId } from '@/app/tabs';
import { useSettings } from '@/app/use-settings';
import { BatchAnnouncer } from '@/features/queue/components/batch-announcer';
import { QUEUE_ID } from '@/features/queue/components/queue-panel';

// Only the current tab's views exist; the store and the settings record outlive a tab switch.
export function App() {
  const [tab, setTab] = useState<Tab>('movies');
  const [settingsSection, setSettingsSection] = useState<SettingsSection>('connections');
  const { config, settingsLoaded, saving, saveStatus, saveDetail, updateField, save } = useSettings();
  const missing = settingsLoaded ? missingSetupItems(config) : [];

  return (
    <div className="flex h-full flex-col overflow-hidden">
      {tab !== 'settings' && <SkipToQueue />}
      <DemoBanner />
      <SetupBanner items={missing} onGoToSettings={() => setTab('settings')} />
      <NavBar tab={tab} onTabChange={setTab} />
      <main
        id={tabPanelId(tab)}
        role="tabpanel"
        aria-labelledby={tabId(tab)}
        className="flex min-h-0 flex-1 overflow-hidden"
      >
        {tab === 'movies' && <MoviesTab config={config} />}
        {tab === 'shows' && <ShowsTab config={config} />}
        {tab === 'settings' && config && (
          <SettingsTab
            section={settingsSection}
            onSectionChange={setSettingsSection}
            config={config}
            onChange={updateField}
            saving={saving}
            saveStatus={saveStatus}
            saveDetail={saveDetail}
            onSave={save}
          />
        )}
      </main>
      <BatchAnnouncer />
    </div>
  );
}

// The first stop of the page: past the banners, the tabs and the catalogue, straight to the queue.
function SkipToQueue() {
  return (
    <a
      href={`#${QUEUE_ID}`}
      onClick={(event) => {
        event.preventDefault();
        document.getElementById(QUEUE_ID)?.focus();
      }}
      className="sr-only rounded-control bg-primary px-4 py-2 font-semibold text-white focus:not-sr-only focus:absolute focus:top-3 focus:left-3 focus:z-50"
    >
      Skip to queue
    </a>
  );
}
