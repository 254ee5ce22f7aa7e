// The settings record as /api/settings carries it. Inputs write text back, so a port the user
// has edited is held (and sent) as text; the backend converts it when saving.
export type Port = number | string;

export interface PlexConfig {
  host: string;
  port: Port;
  token: string;
}

export interface SonarrConfig {
  host: string;
  port: Port;
  api_key: string;
  base_url: string;
}

export type RadarrConfig = SonarrConfig;

export interface StorageConfig {
  movies_path: string;
  tv_path: string;
  preserve_structure: boolean;
  skip_existing: boolean;
  hide_watched_default: boolean;
  radarr_remote_prefix: string;
  radarr_local_prefix: string;
  sonarr_remote_prefix: string;
  sonarr_local_prefix: string;
  copy_subtitles: boolean;
  verify_copies: boolean;
}

export interface AppConfig {
  plex: PlexConfig;
  sonarr: SonarrConfig;
  radarr: RadarrConfig;
  storage: StorageConfig;
}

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
