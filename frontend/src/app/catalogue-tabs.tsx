import type { ReactNode } from 'react';

import { MoviesBrowser } from '@/features/movies/components/movies-browser';
import { OnDiskPanel } from '@/features/on-disk/components/on-disk-panel';
import { QueuePanel } from '@/features/queue/components/queue-panel';
import { ShowsBrowser } from '@/features/shows/components/shows-browser';
import type { AppConfig } from '@/types/settings';

// Columns stand at full height and scroll by themselves (a view may instead scroll a part of
// itself, such as a grid under a toolbar); the main area never scrolls.
// What needs the settings waits for them (null until they arrive, and when they fail to load).
function Columns({ browser, config, onDisk }: { browser: ReactNode; config: AppConfig | null; onDisk: ReactNode }) {
  return (
    <>
      <div className="flex h-full min-w-0 flex-1 flex-col overflow-y-auto">{browser}</div>
      <div className="flex h-full w-panel shrink-0 flex-col overflow-y-auto">
        {config && <QueuePanel config={config} />}
      </div>
      {onDisk && <div className="flex h-full w-panel shrink-0 flex-col overflow-y-auto">{onDisk}</div>}
    </>
  );
}

export function MoviesTab({ config }: { config: AppConfig | null }) {
  const path = config?.storage.movies_path;
  return (
    <Columns
      browser={<MoviesBrowser storage={config?.storage} />}
      config={config}
      onDisk={path ? <OnDiskPanel path={path} mode="movies" /> : null}
    />
  );
}

export function ShowsTab({ config }: { config: AppConfig | null }) {
  const path = config?.storage.tv_path;
  return (
    <Columns
      browser={config && <ShowsBrowser config={config} />}
      config={config}
      onDisk={path ? <OnDiskPanel path={path} mode="tv" /> : null}
    />
  );
}
