import { type MouseEvent, useEffect, useEffectEvent, useLayoutEffect, useRef, useState } from 'react';

import { Button } from '@/components/ui/button';
import { BatchOverview } from '@/features/queue/components/batch-overview';
import { DriveRow } from '@/features/queue/components/drive-row';
import { MovieEntry } from '@/features/queue/components/movie-entry';
import { SeasonEntry } from '@/features/queue/components/season-entry';
import { type SpaceShortfall, SpaceWarning } from '@/features/queue/components/space-warning';
import { usableSpace } from '@/features/queue/utils/drive-space';
import { type PlannedBatch, planBatch, queuedSize } from '@/features/queue/utils/queue-request';
import { abortBatch, runBatch } from '@/features/queue/utils/run-batch';
import { api } from '@/lib/api';
import { useAppStore } from '@/stores/app-store';
import type { DiskRecord } from '@/types/records';
import type { AppConfig } from '@/types/settings';
import { movieItemId } from '@/utils/copy-items';
import { formatSize } from '@/utils/format';

// The panel's element, which the page's skip link moves the focus to.
export const QUEUE_ID = 'queue';

interface QueuePanelProps {
  config: AppConfig;
}

// The last record of the drive under `path`; a failed request keeps the one before.
function useDisk(path: string) {
  const [disk, setDisk] = useState<DiskRecord | null>(null);
  useEffect(() => {
    if (path) api.getDisk(path).then(setDisk, () => {});
  }, [path]);
  return disk;
}

// The copy queue of both tabs: what is picked, what already lies on the drives, whether it fits,
// and the running batch, whose progress lives in the store.
export function QueuePanel({ config }: QueuePanelProps) {
  const { storage } = config;
  const queue = useAppStore((state) => state.queue);
  const batch = useAppStore((state) => state.batch);
  const removeMovie = useAppStore((state) => state.removeMovie);
  const removeSeason = useAppStore((state) => state.removeSeason);
  const clearQueue = useAppStore((state) => state.clearQueue);

  const movieDisk = useDisk(storage.movies_path);
  const tvDisk = useDisk(storage.tv_path);
  const [onDisk, setOnDisk] = useState<Record<string, boolean>>({});
  const [preflight, setPreflight] = useState<Record<string, string[]>>({});
  const [warning, setWarning] = useState<(SpaceShortfall & { pending: PlannedBatch }) | null>(null);
  const checking = useRef(false);
  const [panel, setPanel] = useState<HTMLElement | null>(null);
  // Where the focus goes once an entry has gone: the remove button now in its place, else the one
  // before it, else (and after "Clear all") the panel itself. -1 for the panel.
  const refocus = useRef<number | null>(null);
  useLayoutEffect(() => {
    const at = refocus.current;
    if (at === null || !panel) return;
    refocus.current = null;
    const buttons = panel.querySelectorAll<HTMLElement>('[data-remove]');
    (at >= 0 && buttons.length > 0 ? buttons[Math.min(at, buttons.length - 1)] : panel).focus();
  }, [queue, panel]);
  const noteRemoval = (event: MouseEvent) => {
    const button = (event.target as HTMLElement).closest('[data-remove]');
    if (button && panel) refocus.current = [...panel.querySelectorAll('[data-remove]')].indexOf(button);
  };

  const empty = queue.movies.length === 0 && queue.seasons.length === 0;
  const total = queuedSize(queue);

  // Runs again only when a count changes, not when an entry is swapped for another.
  const checkOnDisk = useEffectEvent(() => {
    if (empty) {
      setOnDisk({});
      setPreflight({});
      return;
    }
    const { request } = planBatch(queue, storage, useAppStore.getState().watchedEpisodes);
    api.checkQueue(request).then(
      ({ item_exists }) => setOnDisk(item_exists ?? {}),
      () => {},
    );
    // Warnings only: a failed pre-flight keeps the ones before and never holds the copy back.
    api.preflightQueue(request).then(
      ({ warnings }) => setPreflight(warnings ?? {}),
      () => {},
    );
  });
  // An emptied queue clears the marks at once, so that entries added later show none until checked.
  // eslint-disable-next-line react-hooks/set-state-in-effect
  useEffect(() => checkOnDisk(), [queue.movies.length, queue.seasons.length]);

  async function start() {
    if (empty || batch.running || checking.current) return;
    const planned = planBatch(queue, storage, useAppStore.getState().watchedEpisodes);
    checking.current = true;
    try {
      const check = await api.checkQueue(planned.request);
      const limit = Math.min(
        usableSpace(storage.movies_path, movieDisk) ?? Infinity,
        usableSpace(storage.tv_path, tvDisk) ?? Infinity,
      );
      if (check.needed_bytes > limit) {
        setWarning({ needed: check.needed_bytes, usable: limit, skipped: check.skipped_count, pending: planned });
        return;
      }
    } catch (error) {
      console.warn('Space check failed, proceeding anyway', error);
    } finally {
      checking.current = false;
    }
    void runBatch(planned);
  }

  function proceedAnyway() {
    const pending = warning!.pending;
    setWarning(null);
    void runBatch(pending);
  }

  return (
    <section
      ref={setPanel}
      id={QUEUE_ID}
      tabIndex={-1}
      aria-label="📋 Download Queue"
      className="focus-ring-inset relative flex h-full min-h-0 flex-col border-l border-line bg-panel"
    >
      <header className="flex shrink-0 items-center justify-between px-4 py-3">
        <h2 className="font-bold">📋 Download Queue</h2>
        {!empty && (
          <button
            type="button"
            onClick={() => {
              refocus.current = -1;
              clearQueue();
            }}
            className="rounded-sm text-small text-dim hover:text-danger-text"
          >
            Clear all
          </button>
        )}
      </header>

      {empty ? (
        <p className="flex flex-1 items-center justify-center text-dim">Nothing selected</p>
      ) : (
        <>
          <dl className="grid shrink-0 grid-cols-3 divide-x divide-line border-y border-line text-center">
            <Stat caption="Movies" value={queue.movies.length} />
            <Stat caption="Seasons" value={queue.seasons.length} />
            <Stat caption="Size" value={formatSize(total)} />
          </dl>
          <BatchOverview />
          <ul aria-label="Queued" onClickCapture={noteRemoval} className="min-h-0 flex-1 space-y-2 overflow-y-auto p-3">
            {queue.movies.map((movie) => (
              <MovieEntry
                key={movie.id}
                movie={movie}
                onDisk={onDisk[movieItemId(movie.id)] === true}
                progress={batch.progress[movieItemId(movie.id)]}
                warnings={preflight[movieItemId(movie.id)]}
                onRemove={removeMovie}
              />
            ))}
            {queue.seasons.map((selection) => (
              <SeasonEntry
                key={`${selection.seriesId}-${selection.seasonNumber}`}
                selection={selection}
                onDisk={onDisk}
                progress={batch.progress}
                warnings={preflight}
                onRemove={removeSeason}
              />
            ))}
          </ul>
          <footer className="shrink-0 space-y-2 border-t border-line p-3">
            <DriveRow icon="🎬" path={storage.movies_path} disk={movieDisk} required={total} />
            <DriveRow icon="📺" path={storage.tv_path} disk={tvDisk} required={total} />
            <p className="text-center text-small text-muted">{formatSize(total)} required</p>
            {batch.running ? (
              <Button variant="danger" className="w-full" onClick={abortBatch}>
                ✕ Abort
              </Button>
            ) : (
              <Button className="w-full" onClick={() => void start()}>
                ⬇ Start Download
              </Button>
            )}
          </footer>
        </>
      )}

      {warning && (
        <SpaceWarning shortfall={warning} onCancel={() => setWarning(null)} onProceed={proceedAnyway} panel={panel} />
      )}
    </section>
  );
}

function Stat({ caption, value }: { caption: string; value: number | string }) {
  return (
    <div className="flex flex-col-reverse px-2 py-2.5">
      <dt className="text-micro tracking-caption text-dim uppercase">{caption}</dt>
      <dd className="font-bold text-accent-text">{value}</dd>
    </div>
  );
}
