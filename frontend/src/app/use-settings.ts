import { useCallback, useEffect, useRef, useState } from 'react';

import { DEFAULT_SETTINGS } from '@/config/default-settings.gen';
import { api } from '@/lib/api';
import { describeFailure } from '@/lib/api-client';
import { useAppStore } from '@/stores/app-store';
import type { AppConfig, UpdateField } from '@/types/settings';

export type SaveStatus = 'saved' | 'error' | null;

const SAVED_NOTICE_MS = 3000;

// Asks which ffmpeg the saved settings convert with, for the queue's quality: a failed request
// leaves it unknown, which holds no quality back.
const readFfmpeg = () =>
  api.getFfmpeg().then(useAppStore.getState().setFfmpeg, () => useAppStore.getState().setFfmpeg(null));

// The settings record every view shares: loaded once, edited in place, saved whole. It is null
// until the backend answers. When the backend cannot read its settings (a config.json broken by
// hand), the forms start from the defaults so that saving them replaces the broken file.
export function useSettings() {
  const [config, setConfig] = useState<AppConfig | null>(null);
  const [settingsLoaded, setSettingsLoaded] = useState(false);
  const [saving, setSaving] = useState(false);
  const [saveStatus, setSaveStatus] = useState<SaveStatus>(null);
  // The backend's reason for the last failed save, such as the field it refused.
  const [saveDetail, setSaveDetail] = useState<string | null>(null);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  // hide_watched_default as last loaded or saved.
  const saved = useRef<boolean | null>(null);

  useEffect(() => {
    // A failed load is silent: the banner lists everything as missing.
    api.getSettings().then(
      (loaded) => {
        setConfig(loaded);
        // The movies browser starts with watched movies hidden or shown as the saved setting says.
        saved.current = loaded.storage.hide_watched_default;
        useAppStore.getState().setHideWatched(saved.current);
        setSettingsLoaded(true);
        void readFfmpeg();
      },
      () => {
        setConfig(structuredClone(DEFAULT_SETTINGS));
        setSettingsLoaded(true);
      },
    );
  }, []);

  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach(clearTimeout);
  }, []);

  const updateField = useCallback<UpdateField>((section, key, value) => {
    setConfig((held) => held && { ...held, [section]: { ...held[section], [key]: value } });
  }, []);

  const save = useCallback(async () => {
    if (!config) return;
    setSaving(true);
    setSaveStatus(null);
    setSaveDetail(null);
    try {
      await api.saveSettings(config);
      // A changed setting takes effect at once rather than at the next start.
      if (config.storage.hide_watched_default !== saved.current)
        useAppStore.getState().setHideWatched(config.storage.hide_watched_default);
      saved.current = config.storage.hide_watched_default;
      // The ffmpeg saved may be another.
      void readFfmpeg();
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
      setSaveDetail(describeFailure(error).detail);
      console.error('Save failed:', error);
    } finally {
      setSaving(false);
    }
  }, [config]);

  return { config, settingsLoaded, saving, saveStatus, saveDetail, updateField, save };
}
