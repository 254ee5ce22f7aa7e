import type { AppSettings } from '@/types/api';

// The settings as /api/settings answers them, as the forms hold them: inputs write text back, so a
// port the user has edited is held (and sent) as text; the backend converts it when saving.
export type Port = number | string;
export type AppConfig = {
  [S in keyof AppSettings]: { [K in keyof AppSettings[S]]: K extends 'port' ? Port : AppSettings[S][K] };
};
export type PlexConfig = AppConfig['plex'];
export type RadarrConfig = AppConfig['radarr'];
export type SonarrConfig = AppConfig['sonarr'];
export type StorageConfig = AppConfig['storage'];

export type ConfigSection = keyof AppConfig;

// Replaces one key of one section; what the settings forms receive as `onChange`.
export type UpdateField = <S extends ConfigSection, K extends keyof AppConfig[S]>(
  section: S,
  key: K,
  value: AppConfig[S][K],
) => void;

// What each settings section receives from the settings tab.
export interface SettingsFormProps {
  config: AppConfig;
  onChange: UpdateField;
}
