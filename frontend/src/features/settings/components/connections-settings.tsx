import { ConnectionCard, type FieldDescriptor } from '@/features/settings/components/connection-card';
import { api } from '@/lib/api';
import type { ConnectionTestResult } from '@/types/api';
import type { AppConfig, SettingsFormProps } from '@/types/settings';

type ConnectionSection = 'plex' | 'sonarr' | 'radarr';

const arrFields = (baseUrlPlaceholder: string, defaultPort: string): FieldDescriptor[] => [
  { key: 'host', label: 'Host / IP', placeholder: '192.168.1.x' },
  { key: 'port', label: 'Port', placeholder: defaultPort },
  { key: 'api_key', label: 'API Key', type: 'password', placeholder: 'Settings → General → API Key' },
  { key: 'base_url', label: 'Base URL (optional)', placeholder: baseUrlPlaceholder },
];

const CARDS: {
  section: ConnectionSection;
  title: string;
  icon: string;
  subtitle: string;
  fields: FieldDescriptor[];
  // Checks the section as shown on screen, saved or not: the answer says why it failed.
  test: (config: AppConfig, trusted?: string) => Promise<ConnectionTestResult>;
}[] = [
  {
    section: 'plex',
    title: 'Plex Media Server',
    icon: '🎞',
    subtitle: 'Watch history filtering',
    fields: [
      { key: 'host', label: 'Host / IP', placeholder: '192.168.1.x' },
      { key: 'port', label: 'Port', placeholder: '32400' },
      {
        key: 'token',
        label: 'Plex Token',
        type: 'password',
        placeholder: 'Your X-Plex-Token',
        hint: 'Plex Web → play any item → devtools Network tab → look for X-Plex-Token query param',
      },
    ],
    test: (config, trusted) => api.checkPlex(withTrusted(config.plex, trusted)),
  },
  {
    section: 'sonarr',
    title: 'Sonarr',
    icon: '📺',
    subtitle: 'TV show file paths',
    fields: arrFields('/sonarr', '8989'),
    test: (config, trusted) => api.checkSonarr(withTrusted(config.sonarr, trusted)),
  },
  {
    section: 'radarr',
    title: 'Radarr',
    icon: '🎬',
    subtitle: 'Movie file paths',
    fields: arrFields('/radarr', '7878'),
    test: (config, trusted) => api.checkRadarr(withTrusted(config.radarr, trusted)),
  },
];

// The section as shown, with the certificate just trusted when there is one.
function withTrusted<T extends { certificate_sha256?: string }>(section: T, trusted?: string): T {
  return trusted === undefined ? section : { ...section, certificate_sha256: trusted };
}

// The three server connections, each with its test.
export function ConnectionsSettings({ config, onChange }: SettingsFormProps) {
  const change = onChange as (section: ConnectionSection, key: string, value: string | boolean) => void;
  return (
    <div className="space-y-5">
      {CARDS.map(({ section, test, ...card }) => (
        <ConnectionCard
          key={section}
          {...card}
          values={config[section] as unknown as Record<string, string | number | undefined>}
          https={config[section].https ?? false}
          onChange={(key, value) => change(section, key, value)}
          onHttpsChange={(on) => change(section, 'https', on)}
          onTrust={(sha256) => change(section, 'certificate_sha256', sha256)}
          onTest={(trusted) => test(config, trusted)}
        />
      ))}
    </div>
  );
}
