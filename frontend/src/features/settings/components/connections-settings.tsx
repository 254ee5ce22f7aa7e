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
  // Tests the section as shown on screen, saved or not.
  test: (config: AppConfig) => Promise<ConnectionTestResult>;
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
    test: (config) => api.testPlex(config.plex),
  },
  {
    section: 'sonarr',
    title: 'Sonarr',
    icon: '📺',
    subtitle: 'TV show file paths',
    fields: arrFields('/sonarr', '8989'),
    test: (config) => api.testSonarr(config.sonarr),
  },
  {
    section: 'radarr',
    title: 'Radarr',
    icon: '🎬',
    subtitle: 'Movie file paths',
    fields: arrFields('/radarr', '7878'),
    test: (config) => api.testRadarr(config.radarr),
  },
];

// The three server connections, each with its test.
export function ConnectionsSettings({ config, onChange }: SettingsFormProps) {
  const change = onChange as (section: ConnectionSection, key: string, value: string) => void;
  return (
    <div className="space-y-5">
      {CARDS.map(({ section, test, ...card }) => (
        <ConnectionCard
          key={section}
          {...card}
          values={config[section] as unknown as Record<string, string | number | undefined>}
          onChange={(key, value) => change(section, key, value)}
          onTest={() => test(config)}
        />
      ))}
    </div>
  );
}
