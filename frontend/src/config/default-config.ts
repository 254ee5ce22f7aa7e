import type { AppConfig } from '@/types/settings';

// What the UI holds before the settings arrive, and keeps when loading them fails.
export const DEFAULT_CONFIG: AppConfig = {
  plex: { host: '', port: 32400, token: '' },
  sonarr: { host: '', port: 8989, api_key: '', base_url: '' },
  radarr: { host: '', port: 7878, api_key: '', base_url: '' },
  storage: {
    movies_path: '',
    tv_path: '',
    preserve_structure: true,
    skip_existing: true,
    hide_watched_default: true,
    radarr_remote_prefix: '',
    radarr_local_prefix: '',
    sonarr_remote_prefix: '',
    sonarr_local_prefix: '',
    copy_subtitles: false,
    verify_copies: false,
  },
};
