import { type ComponentType, useState } from 'react';

import { DEFAULT_SETTINGS } from '@/config/default-settings.gen';
import type { AppConfig, SettingsFormProps, UpdateField } from '@/types/settings';

// Holds the settings record for a form under test, as the settings tab does, and shows the
// latest record to the test.
export function renderableForm(Form: ComponentType<SettingsFormProps>, initial: AppConfig = DEFAULT_SETTINGS) {
  const held = { config: initial };
  function Harness() {
    const [config, setConfig] = useState(initial);
    held.config = config;
    const update: UpdateField = (section, key, value) =>
      setConfig((current) => ({ ...current, [section]: { ...current[section], [key]: value } }));
    return <Form config={config} onChange={update} />;
  }
  return { Harness, held };
}
