import { ConvertCard } from '@/features/settings/components/convert-card';
import { DestinationFolderCard } from '@/features/settings/components/destination-folder-card';
import { OptionsCard } from '@/features/settings/components/options-card';
import { SettingsCard } from '@/features/settings/components/settings-card';
import { TextField } from '@/features/settings/components/text-field';
import { onWindows } from '@/features/settings/utils/folder-words';
import type { SettingsFormProps, StorageConfig } from '@/types/settings';

type PrefixKey = keyof StorageConfig & `${string}_prefix`;

const FOLDERS = [
  { pathKey: 'movies_path', icon: '🎬', title: 'Movies Destination' },
  { pathKey: 'tv_path', icon: '📺', title: 'TV Shows Destination' },
] as const;

const MAPPINGS: { icon: string; title: string; remoteKey: PrefixKey; localKey: PrefixKey }[] = [
  { icon: '🎬', title: 'Radarr Path Mapping', remoteKey: 'radarr_remote_prefix', localKey: 'radarr_local_prefix' },
  { icon: '📺', title: 'Sonarr Path Mapping', remoteKey: 'sonarr_remote_prefix', localKey: 'sonarr_local_prefix' },
];

// Where the copies go, how server paths translate to local ones, how files are converted on the
// way, and how copying behaves.
export function StorageSettings({ config, onChange }: SettingsFormProps) {
  const prefixField = (label: string, key: PrefixKey, placeholder: string) => (
    <TextField
      label={label}
      value={config.storage[key]}
      placeholder={placeholder}
      inputClassName="bg-surface"
      onChange={(value) => onChange('storage', key, value)}
    />
  );
  return (
    <div className="space-y-5">
      {FOLDERS.map((folder) => (
        <DestinationFolderCard key={folder.pathKey} {...folder} config={config} onChange={onChange} />
      ))}
      <p className="text-caption text-muted">
        Sizes are in decimal units: 1 GB is 1,000,000,000 bytes. Windows Explorer shows binary units under the same
        names, so it reads about 7% lower (a 4.3 GB file shows there as 4 GB).
      </p>
      {MAPPINGS.map(({ icon, title, remoteKey, localKey }) => (
        <SettingsCard key={title} icon={icon} title={title}>
          {prefixField('Server path prefix', remoteKey, 'e.g. /data/media')}
          {prefixField(
            'Local path prefix',
            localKey,
            onWindows() ? 'e.g. \\\\192.168.1.10\\media or Z:\\media' : 'e.g. /mnt/nas/media',
          )}
        </SettingsCard>
      ))}
      <ConvertCard config={config} onChange={onChange} />
      <OptionsCard config={config} onChange={onChange} />
    </div>
  );
}
