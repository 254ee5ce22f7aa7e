import { describe, expect, it } from 'vitest';

import { missingSetupItems } from '@/app/missing-setup';
import { DEFAULT_SETTINGS } from '@/config/default-settings.gen';
import type { AppConfig } from '@/types/settings';

const complete: AppConfig = {
  plex: { ...DEFAULT_SETTINGS.plex, host: 'plex.lan', port: 32400, token: 'token' },
  sonarr: { ...DEFAULT_SETTINGS.sonarr, host: 'sonarr.lan', port: 8989, api_key: 'key', base_url: '' },
  radarr: { ...DEFAULT_SETTINGS.radarr, host: 'radarr.lan', port: 7878, api_key: 'key', base_url: '' },
  storage: { ...DEFAULT_SETTINGS.storage, movies_path: 'E:\\Movies', tv_path: 'E:\\TV' },
};

const without = <S extends keyof AppConfig>(section: S, key: keyof AppConfig[S]): AppConfig => ({
  ...complete,
  [section]: { ...complete[section], [key]: '' },
});

describe('missingSetupItems', () => {
  it('lists every item, in order, for the defaults and for settings that failed to load, and none for a complete record', () => {
    const all = [
      'Radarr host / API key',
      'Sonarr host / API key',
      'Plex host / token',
      'Movies destination folder',
      'TV destination folder',
    ];
    expect(missingSetupItems(DEFAULT_SETTINGS)).toEqual(all);
    expect(missingSetupItems(null)).toEqual(all);
    expect(missingSetupItems(complete)).toEqual([]);
  });

  it.each([
    ['Radarr host / API key', without('radarr', 'host')],
    ['Radarr host / API key', without('radarr', 'api_key')],
    ['Sonarr host / API key', without('sonarr', 'host')],
    ['Sonarr host / API key', without('sonarr', 'api_key')],
    ['Plex host / token', without('plex', 'host')],
    ['Plex host / token', without('plex', 'token')],
    ['Movies destination folder', without('storage', 'movies_path')],
    ['TV destination folder', without('storage', 'tv_path')],
  ])('lists "%s" alone when one of its fields is empty (%#)', (item, config) => {
    expect(missingSetupItems(config)).toEqual([item]);
  });
});
