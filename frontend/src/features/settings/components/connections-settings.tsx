import { TextField } from '@/features/settings/components/text-field';
import type { SettingsFormProps } from '@/types/settings';

type ConnectionSection = 'plex' | 'sonarr' | 'radarr';

interface FieldDescriptor {
  key: string;
  label: string;
  type?: 'text' | 'password';
  placeholder: string;
  hint?: string;
}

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
  },
  {
    section: 'sonarr',
    title: 'Sonarr',
    icon: '📺',
    subtitle: 'TV show file paths',
    fields: arrFields('/sonarr', '8989'),
  },
  {
    section: 'radarr',
    title: 'Radarr',
    icon: '🎬',
    subtitle: 'Movie file paths',
    fields: arrFields('/radarr', '7878'),
  },
];

// The three server connections as plain forms; the connection tests come with the full cards.
export function ConnectionsSettings({ config, onChange }: SettingsFormProps) {
  const change = onChange as (section: ConnectionSection, key: string, value: string) => void;
  return (
    <div className="space-y-5">
      {CARDS.map(({ section, title, icon, subtitle, fields }) => {
        const values = config[section] as unknown as Record<string, string | number | undefined>;
        return (
          <section key={section} aria-label={title} className="rounded-card border border-line bg-surface">
            <header className="flex items-center gap-3 border-b border-line px-5 py-4">
              <span aria-hidden="true" className="text-2xl">
                {icon}
              </span>
              <div>
                <h3 className="font-bold">{title}</h3>
                <p className="text-small text-muted">{subtitle}</p>
              </div>
            </header>
            <div className="space-y-4 px-5 py-4">
              {fields.map(({ key, ...field }) => (
                <TextField key={key} {...field} value={values[key]} onChange={(value) => change(section, key, value)} />
              ))}
            </div>
          </section>
        );
      })}
    </div>
  );
}
