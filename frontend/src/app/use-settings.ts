import { useCallback, useEffect, useRef, useState } from 'react';

import { DEFAULT_CONFIG } from '@/config/default-config';
import { api } from '@/lib/api';
import type { AppConfig, UpdateField } from '@/types/settings';

export type SaveStatus = 'saved' | 'error' | null;

const SAVED_NOTICE_MS = 3000;

// The loaded record wins at the top level, except that storage keys it lacks keep their value.
export function mergeLoadedSettings(held: AppConfig, loaded: AppConfig): AppConfig {
  return { ...held, ...loaded, storage: { ...held.storage, ...loaded.storage } };
}

// The settings record every view shares: loaded once, edited in place, saved whole.
export function useSettings() {
  const [config, setConfig] = useState<AppConfig>(DEFAULT_CONFIG);
  const [settingsLoaded, setSettingsLoaded] = useState(false);
  const [saving, setSaving] = useState(false);
  const [saveStatus, setSaveStatus] = useState<SaveStatus>(null);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  useEffect(() => {
    // A failed load is silent: the defaults stay and the banner lists what is missing.
    api.getSettings().then(
      (loaded) => {
        setConfig((held) => mergeLoadedSettings(held, loaded));
        setSettingsLoaded(true);
      },
      () => setSettingsLoaded(true),
    );
  }, []);

  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach(clearTimeout);
  }, []);

  const updateField = useCallback<UpdateField>((section, key, value) => {
    setConfig((held) => ({ ...held, [section]: { ...held[section], [key]: value } }));
  }, []);

  const save = useCallback(async () => {
    setSaving(true);
    setSaveStatus(null);
    try {
      await api.saveSettings(config);
      setSaveStatus('saved');
      // Each save's timer runs out on its own; it clears only a "saved" notice, so an earlier
      // timer never hides the failure of a later save.
      const timer = setTimeout(() => {
        timers.current.delete(timer);
        setSaveStatus((status) => (status === 'saved' ? null : status));
      }, SAVED_NOTICE_MS);
      timers.current.add(timer);
    } catch (error) {
      setSaveStatus('error');
      console.error('Save failed:', error);
    } finally {
      setSaving(false);
    }
  }, [config]);

  return { config, settingsLoaded, saving, saveStatus, updateField, save };
}
