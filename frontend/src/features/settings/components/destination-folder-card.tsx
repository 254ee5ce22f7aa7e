import { useState } from 'react';

import { Button } from '@/components/ui/button';
import { DiskUsageBar } from '@/features/settings/components/disk-usage-bar';
import { SettingsCard } from '@/features/settings/components/settings-card';
import { TextField } from '@/features/settings/components/text-field';
import { useFolderAnswer } from '@/features/settings/hooks/use-folder-answer';
import { FOLDER_NOT_THERE, folderPlaceholder, folderProblemWords } from '@/features/settings/utils/folder-words';
import { api } from '@/lib/api';
import { useAppStore } from '@/stores/app-store';
import type { ScanRecord } from '@/types/api';
import type { SettingsFormProps } from '@/types/settings';
import { formatSize } from '@/utils/format';
import { byName } from '@/utils/name-order';

interface DestinationFolderCardProps extends SettingsFormProps {
  icon: string;
  title: string;
  pathKey: 'movies_path' | 'tv_path';
}

function Tile({ figure, caption }: { figure: string | number; caption: string }) {
  return (
    <div className="rounded-control bg-surface px-3 py-2">
      <div className="font-bold text-accent-text">{figure}</div>
      <div className="text-tiny tracking-caption text-dim uppercase">{caption}</div>
    </div>
  );
}

function ScanListing({ scan, scanning, onRescan }: { scan: ScanRecord; scanning: boolean; onRescan: () => void }) {
  return (
    <div className="space-y-2">
      <div className="flex items-center justify-between">
        <span className="text-caption font-semibold tracking-caption text-muted uppercase">Already in this folder</span>
        <Button variant="outline" size="sm" onClick={onRescan}>
          {scanning ? 'Scanning…' : '↺ Rescan'}
        </Button>
      </div>
      <div className="grid grid-cols-2 gap-2">
        <Tile figure={scan.fileCount} caption="Files" />
        <Tile figure={formatSize(scan.totalBytes)} caption="Total" />
      </div>
      {/* A stop of its own, so that the keyboard scrolls it too. */}
      <ul
        aria-label="Files in this folder"
        tabIndex={0}
        className="focus-ring-inset max-h-36 overflow-y-auto text-small"
      >
        {scan.files.toSorted(byName).map((file) => (
          <li key={file.path} className="flex justify-between gap-3 border-b border-line py-1 last:border-b-0">
            <span className="truncate">{file.name}</span>
            <span className="shrink-0 text-dim">{formatSize(file.sizeBytes)}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}

// A destination folder: its path, its drive's usage and the video files it already holds. The
// rules look at the typed path first; only one they let pass is measured and walked, so that "/"
// never starts a walk of the whole system disk.
export function DestinationFolderCard({ icon, title, pathKey, config, onChange }: DestinationFolderCardProps) {
  const folder = config.storage[pathKey];
  const { answer: check } = useFolderAnswer(folder, api.checkFolder);
  const current = check !== null && check.path === folder ? check : null;
  // The folder last let pass: a path being typed keeps it until its own check answers, and an
  // emptied field keeps it; a refused path drops it.
  const [passed, setPassed] = useState('');
  const verdict = current && folder !== '' ? (current.problem === null ? folder : '') : null;
  if (verdict !== null && verdict !== passed) setPassed(verdict);
  const { answer: scan, loading: scanning, reload } = useFolderAnswer(passed, api.scanDir, 0);
  const queueBytes = useQueuedBytes(passed);
  return (
    <SettingsCard icon={icon} title={title}>
      <TextField
        label="Folder Path"
        value={folder}
        placeholder={folderPlaceholder(pathKey === 'movies_path' ? 'Movies' : 'TV')}
        inputClassName="bg-surface"
        problem={current?.problem != null ? folderProblemWords(current.problem) : undefined}
        warning={current && current.problem === null && !current.exists ? FOLDER_NOT_THERE : undefined}
        onChange={(value) => onChange('storage', pathKey, value)}
      />
      {passed !== '' && <DiskUsageBar path={passed} queueBytes={queueBytes} delay={0} />}
      {passed !== '' && scan && <ScanListing scan={scan} scanning={scanning} onRescan={reload} />}
    </SettingsCard>
  );
}

// The bytes the queue writes below `folder`, as the queue's last check found them.
function useQueuedBytes(folder: string) {
  const check = useAppStore((state) => state.queueCheck);
  return folder === '' ? 0 : (check?.needed_by_dest[folder] ?? 0);
}
