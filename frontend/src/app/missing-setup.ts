import type { AppConfig } from '@/types/settings';

// What still has to be filled in before every tab can work, in the order the banner lists it.
// Settings that could not be loaded (null) have nothing filled in.
export function missingSetupItems(config: AppConfig | null): string[] {
  const { radarr, sonarr, plex, storage } = config ?? {};
  const checks: [boolean, string][] = [
    [!radarr?.host || !radarr.api_key, 'Radarr host / API key'],
    [!sonarr?.host || !sonarr.api_key, 'Sonarr host / API key'],
    [!plex?.host || !plex.token, 'Plex host / token'],
    [!storage?.movies_path, 'Movies destination folder'],
    [!storage?.tv_path, 'TV destination folder'],
  ];
  return checks.filter(([missing]) => missing).map(([, item]) => item);
}
