import { TextField } from '@/features/settings/components/text-field';
import type { SettingsFormProps } from '@/types/settings';

const FOLDERS = [
  { pathKey: 'movies_path', icon: '🎬', title: 'Movies Destination' },
  { pathKey: 'tv_path', icon: '📺', title: 'TV Shows Destination' },
] as const;

// The two destination folders; drive usage, path mappings and options come with the full form.
export function StorageSettings({ config, onChange }: SettingsFormProps) {
  return (
    <div className="space-y-5">
      {FOLDERS.map(({ pathKey, icon, title }) => (
        <section key={pathKey} aria-label={title} className="rounded-card border border-line bg-panel px-5 py-4">
          <h3 className="mb-3 font-bold">
            <span aria-hidden="true">{icon}</span> {title}
          </h3>
          <TextField
            label="Folder Path"
            value={config.storage[pathKey]}
            placeholder="e.g. D:\Wayfold\Movies\"
            inputClassName="bg-surface"
            onChange={(value) => onChange('storage', pathKey, value)}
          />
        </section>
      ))}
    </div>
  );
}
