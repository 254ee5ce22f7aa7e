// Written by `npm run gen:api` from the backend; edit the backend, not this file.
import type { AppSettings } from '@/types/api';

// What GET /api/settings answers before anything is saved.
export const DEFAULT_SETTINGS: AppSettings = {
  plex: { host: '', port: 32400, token: '', https: false, certificate_sha256: '' },
  sonarr: { host: '', port: 8989, api_key: '', base_url: '', https: false, certificate_sha256: '' },
  radarr: { host: '', port: 7878, api_key: '', base_url: '', https: false, certificate_sha256: '' },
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
    quality: 'original',
    ffmpeg_path: '',
    convert_preset: 'veryfast',
    software_encoder_only: false,
    audio_language: '',
  },
};
