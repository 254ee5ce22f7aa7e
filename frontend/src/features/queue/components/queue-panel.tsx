import { type MouseEvent, useEffect, useEffectEvent, useLayoutEffect, useMemo, useRef, useState } from 'react';

import { Button } from '@/components/ui/button';
import { BatchHistory } from '@/features/queue/components/batch-history';
import { BatchOverview } from '@/features/queue/components/batch-overview';
import { BatchSummary } from '@/features/queue/components/batch-summary';
import { DriveRow } from '@/features/queue/components/drive-row';
import { MovieEntry } from '@/features/queue/components/movie-entry';
import { QualitySelect } from '@/features/queue/components/quality-select';
import { SeasonEntry } from '@/features/queue/components/season-entry';
import { type SpaceShortfall, SpaceWarning } from '@/features/queue/components/space-warning';
import { resumeBatch, startBatch, stopBatch } from '@/features/queue/utils/batch-follow';
import { shortOf, volumeShares } from '@/features/queue/utils/drive-space';
import { missingFolders } from '@/features/queue/utils/missing-folders';
import {
  type PlannedBatch,
  planBatch,
  plannedByDest,
  plannedSize,
  withFoundSizes,
} from '@/features/queue/utils/queue-request';
import { retryQueue } from '@/features/queue/utils/retry-failed';
import { api } from '@/lib/api';
import { type CopyQueue, useAppStore } from '@/stores/app-store';
import type { DiskRecord } from '@/types/api';
import type { AppConfig, StorageConfig } from '@/types/settings';
import { movieItemId } from '@/utils/copy-items';
import { formatSize } from '@/utils/format';
import { plural } from '@/utils/plural';
import { batchQuality } from '@/utils/quality';

// The panel's element, which the page's skip link moves the focus to.
export const QUEUE_ID = 'queue';
const HELD_BACK_ID = 'queue-held-back';
const HISTORY_ID = 'queue-history';

interface QueuePanelProps {
  config: AppConfig;
}

// Presses of "✕ Abort" this soon after it took the place of "⬇ Start Download" are the second
// half of a double-click on Start, not a wish to stop.
export const ABORT_GRACE_MS = 600;

// The last record of the drive under `path`, fetched again whenever the drives' contents change;
// a failed request keeps the one before.
function useDisk(path: string, revision: number) {
  const [disk, setDisk] = useState<DiskRecord | null>(null);
  useEffect(() => {
    if (path) api.getDisk(path).then(setDisk, () => {});
  }, [path, revision]);
  return [disk, setDisk] as const;
}

// A fresh record for the space test, or the last one when the drive does not answer.
const freshDisk = (path: string, last: DiskRecord | null) =>
  path ? api.getDisk(path).catch(() => last) : Promise.resolve(last);

const destinations = (storage: StorageConfig, movieDisk: DiskRecord | null, tvDisk: DiskRecord | null) => [
  { kind: 'movies' as const, path: storage.movies_path, disk: movieDisk },
  { kind: 'tv' as const, path: storage.tv_path, disk: tvDisk },
];

const askNotificationPermission = () => {
  if (typeof Notification !== 'undefined' && Notification.permission === 'default')
    void Notification.requestPermission().catch(() => {});
};

// The copy queue of both tabs: what is picked, what already lies on the drives, whether it fits,
// and the backend's batch, whose progress the store holds as the page last heard it; and the
// history of the batches that ended.
export function QueuePanel({ config }: QueuePanelProps) {
  const { storage } = config;
  const queue = useAppStore((state) => state.queue);
  const batch = useAppStore((state) => state.batch);
  const removeMovie = useAppStore((state) => state.removeMovie);
  const removeSeason = useAppStore((state) => state.removeSeason);
  const clearQueue = useAppStore((state) => state.clearQueue);
  const driveRevision = useAppStore((state) => state.driveRevision);
  const batchRead = useAppStore((state) => state.batchRead);
  const batchTrouble = useAppStore((state) => state.batchTrouble);
  const batchNotice = useAppStore((state) => state.batchNotice);
  const [showHistory, setShowHistory] = useState(false);
  const ffmpeg = useAppStore((state) => state.ffmpeg);
  const chosenQuality = useAppStore((state) => state.queueQuality);
  const setQuality = useAppStore((state) => state.setQueueQuality);
  const quality = batchQuality(chosenQuality, storage.quality, ffmpeg?.available);

  const [movieDisk, setMovieDisk] = useDisk(storage.movies_path, driveRevision);
  const [tvDisk, setTvDisk] = useDisk(storage.tv_path, driveRevision);
  const [preflight, setPreflight] = useState<Record<string, string[]>>({});
  // The last check's figures, for the entries, the footer and the drive rows; null before any.
  const lastCheck = useAppStore((state) => state.queueCheck);
  const setLastCheck = useAppStore((state) => state.setQueueCheck);
  const watchedEpisodes = useAppStore((state) => state.watchedEpisodes);
  const [warning, setWarning] = useState<(SpaceShortfall & { pending: PlannedBatch }) | null>(null);
  const checking = useRef(false);
  const mainButton = useRef<HTMLButtonElement>(null);
  const focusMain = useRef(false);
  // After a start the focus goes to the batch's progress: a second Enter must not reach "✕ Abort",
  // which takes the start button's place.
  const progressRef = useRef<HTMLElement>(null);
  const focusProgress = useRef(false);
  useLayoutEffect(() => {
    if (focusProgress.current && batch.running && progressRef.current) {
      focusProgress.current = false;
      progressRef.current.focus();
    }
  });
  useLayoutEffect(() => {
    if (focusMain.current && mainButton.current) {
      focusMain.current = false;
      mainButton.current.focus();
    }
  });
  // "Stop after this file" goes with the batch's end; the focus it held moves to the main button.
  const stopAfterFocused = useRef(false);
  useLayoutEffect(() => {
    if (!batch.running && stopAfterFocused.current) {
      stopAfterFocused.current = false;
      const lost = document.activeElement === null || document.activeElement === document.body;
      if (lost) mainButton.current?.focus();
    }
  }, [batch.running]);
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
  const planned = useMemo(
    () => planBatch(queue, storage, watchedEpisodes, quality),
    [queue, storage, watchedEpisodes, quality],
  );
  // What is picked, as the files the backend found (to copy, and already there), in place of the
  // servers' figures once it has answered.
  const total = lastCheck ? lastCheck.needed_bytes + lastCheck.skipped_bytes : plannedSize(planned);
  const itemBytes = (id: string) => lastCheck?.item_bytes[id] ?? planned.sizes[id] ?? 0;
  const missing = lastCheck?.missing_sources ?? {};
  const missingCount = Object.keys(missing).length;
  const onDisk = lastCheck?.item_exists ?? {};
  const conversions = lastCheck?.conversions ?? {};
  // Folders the settings leave empty that the queue needs: the start waits for them.
  const unset = missingFolders(queue, storage);
  // What goes to each drive's file system: the last check's figures, or the queued sizes before one.
  const shares = volumeShares(
    destinations(storage, movieDisk, tvDisk),
    lastCheck ? lastCheck.needed_by_dest : plannedByDest(planned),
  );
  const neededOn = (path: string) => shares.find(({ paths }) => paths.includes(path))?.needed ?? 0;

  const checkOnDisk = useEffectEvent(() => {
    if (empty) {
      setPreflight({});
      setLastCheck(null);
      return;
    }
    // Not while a batch runs, nor before the page knows whether one does (a reload mid-batch): the
    // check reads the sources, which a slow or stalled drive may hold up, and each such request
    // holds one of the backend's few workers, which the page's own files need too. The batch's end
    // checks again.
    if (!batchRead || useAppStore.getState().batch.running) return;
    const { request } = planned;
    api.checkQueue(request).then(setLastCheck, () => {});
    // Warnings only: a failed pre-flight keeps the ones before and never holds the copy back.
    api.preflightQueue(request).then(
      ({ warnings }) => setPreflight(warnings),
      () => {},
    );
  });
  // An emptied queue clears the marks at once, so that entries added later show none until checked.
  // A batch's end checks again: the drive holds more now. So do new storage settings: a queue kept
  // from the last session is first checked against the defaults, before the settings arrive.
  // So does a change of the items the batch takes (an "unwatched only" switched, the watched state
  // read again), whose figures the entries show, and of the quality, which changes what each writes.
  const plannedIds = planned.request.items.map(({ id }) => id).join();
  // eslint-disable-next-line react-hooks/set-state-in-effect
  useEffect(() => checkOnDisk(), [plannedIds, driveRevision, storage, batchRead, quality]);

  // `selection` is the queue as it will be once a change made with this press is drawn.
  async function start(selection: CopyQueue = queue) {
    const nothing = selection.movies.length === 0 && selection.seasons.length === 0;
    if (nothing || useAppStore.getState().batch.running || checking.current) return;
    if (missingFolders(selection, storage).length > 0) return;
    askNotificationPermission();
    let planned = planBatch(selection, storage, useAppStore.getState().watchedEpisodes, quality);
    checking.current = true;
    try {
      // The drives' records of the moment: an earlier batch may have filled them.
      const [check, movieRecord, tvRecord] = await Promise.all([
        api.checkQueue(planned.request),
        freshDisk(storage.movies_path, movieDisk),
        freshDisk(storage.tv_path, tvDisk),
      ]);
      setMovieDisk(movieRecord);
      setTvDisk(tvRecord);
      setLastCheck(check);
      // The progress counts up to the bytes "to copy" said, not to the servers' figures.
      planned = withFoundSizes(planned, check.item_bytes);
      const short = shortOf(volumeShares(destinations(storage, movieRecord, tvRecord), check.needed_by_dest));
      if (short.length > 0) {
        setWarning({ drives: short, skipped: check.skipped_count, pending: planned });
        return;
      }
    } catch (error) {
      console.warn('Space check failed, proceeding anyway', error);
    } finally {
      checking.current = false;
    }
    launch(planned);
  }

  // The batch's progress takes the focus, so the entries come back in the history's place.
  function launch(planned: PlannedBatch) {
    setShowHistory(false);
    focusProgress.current = true;
    void startBatch(planned);
  }

  function pressAbort() {
    if (inGrace() || batch.stopping === 'now') return;
    void stopBatch('now');
  }

  // The stop controls appear with the batch, under the pointer of a double-click on Start: presses
  // in their first moments are taken as that click's second half. Counted from the batch's start,
  // so that a panel drawn again at a tab switch does not start the count over.
  function inGrace() {
    return Date.now() - batch.startedAt < ABORT_GRACE_MS;
  }

  // The failed items of the last batch become the queue, and go at once. The summary that held the
  // button goes, so the focus moves to the main button.
  function retryFailed() {
    const retry = retryQueue(batch.source ?? queue, batch.progress);
    useAppStore.getState().setQueue(retry);
    focusMain.current = true;
    void start(retry);
  }

  // The last batch's summary and progress go, for good in this browser; the focus they held goes
  // to the panel.
  function dismissSummary() {
    if (batch.id !== null) useAppStore.setState({ dismissed: { id: batch.id, seq: batch.seq } });
    useAppStore.getState().updateBatch({ ending: null, items: [], progress: {}, samples: [] });
    panel?.focus();
  }

  // The summary that held the button goes with the resume; the focus goes to the progress.
  function resume() {
    focusProgress.current = true;
    void resumeBatch();
  }

  // From the first file's start to the batch's end: the instants between two files do not take
  // the button away. It is there, held back, from the batch's start, so that Abort keeps its size.
  const filesUnderWay = batch.running && Object.keys(batch.progress).length > 0;

  function proceedAnyway() {
    const pending = warning!.pending;
    setWarning(null);
    launch(pending);
  }

  // What is picked, with its figures and the batch's progress; the history takes its place.
  const entries = (
    <>
      <dl className="grid shrink-0 grid-cols-3 divide-x divide-line border-y border-line text-center">
        <Stat caption="Movies" value={queue.movies.length} />
        <Stat caption="Seasons" value={queue.seasons.length} />
        <Stat caption="Size" value={formatSize(total)} />
      </dl>
      <BatchOverview ref={progressRef} />
      <ul aria-label="Queued" onClickCapture={noteRemoval} className="min-h-0 flex-1 space-y-2 overflow-y-auto p-3">
        {queue.movies.map((movie) => (
          <MovieEntry
            key={movie.id}
            movie={movie}
            bytes={itemBytes(movieItemId(movie.id))}
            missing={missing[movieItemId(movie.id)]}
            subtitles={lastCheck?.subtitle_count[movieItemId(movie.id)] ?? 0}
            conversion={conversions[movieItemId(movie.id)]}
            onDisk={onDisk[movieItemId(movie.id)] === true}
            progress={batch.progress[movieItemId(movie.id)]}
            warnings={preflight[movieItemId(movie.id)]}
            onRemove={removeMovie}
            locked={batch.running}
          />
        ))}
        {queue.seasons.map((selection) => (
          <SeasonEntry
            key={`${selection.seriesId}-${selection.seasonNumber}`}
            selection={selection}
            itemBytes={itemBytes}
            missing={missing}
            subtitles={lastCheck?.subtitle_count ?? {}}
            conversions={conversions}
            onDisk={onDisk}
            progress={batch.progress}
            warnings={preflight}
            onRemove={removeSeason}
            locked={batch.running}
          />
        ))}
      </ul>
    </>
  );
  const history = (
    <div id={HISTORY_ID} className="flex min-h-0 flex-1 flex-col">
      <BatchHistory />
    </div>
  );

  return (
    <section
      ref={setPanel}
      id={QUEUE_ID}
      tabIndex={-1}
      aria-label="📋 Download Queue"
      className="focus-ring-inset relative flex h-full min-h-0 flex-col border-l border-line bg-panel"
    >
      <header className="flex shrink-0 items-center gap-2 px-4 py-3">
        <h2 className="font-bold whitespace-nowrap">📋 Download Queue</h2>
        <button
          type="button"
          aria-pressed={showHistory}
          aria-controls={showHistory ? HISTORY_ID : undefined}
          onClick={() => setShowHistory(!showHistory)}
          aria-label="History"
          title="History"
          className="ml-auto rounded-sm px-1 text-small text-dim hover:text-accent-text aria-pressed:bg-highlight aria-pressed:text-accent-text"
        >
          {/* An icon beside the title, which the panel's width holds on one line with "Clear all". */}
          <span aria-hidden="true">🕘</span>
        </button>
        {!empty && !showHistory && (
          <button
            type="button"
            // A running batch keeps its stop button in view.
            disabled={batch.running}
            title={batch.running ? 'Not while a copy runs' : undefined}
            onClick={() => {
              refocus.current = -1;
              clearQueue();
            }}
            className="rounded-sm text-small whitespace-nowrap text-dim enabled:hover:text-danger-text disabled:opacity-60"
          >
            Clear all
          </button>
        )}
      </header>

      {(batchTrouble || batchNotice) && (
        <div role="status" className="shrink-0 space-y-1 border-b border-line px-4 py-2 text-small text-danger-text">
          {batchTrouble && <p>{batchTrouble}</p>}
          {batchNotice && <p>{batchNotice}</p>}
        </div>
      )}
      {!showHistory && <BatchSummary onRetry={retryFailed} onDismiss={dismissSummary} onResume={resume} />}

      {/* A running batch keeps its controls even when the browsers have emptied the queue, and
          while the history takes the entries' place. */}
      {empty && !batch.running ? (
        showHistory ? (
          history
        ) : (
          <p className="flex flex-1 items-center justify-center text-dim">Nothing selected</p>
        )
      ) : (
        <>
          {showHistory ? history : entries}
          <footer className="shrink-0 space-y-2 border-t border-line p-3">
            <QualitySelect
              value={quality}
              onChange={setQuality}
              ffmpeg={ffmpeg}
              // A running batch keeps the quality it was started with.
              disabled={batch.running}
            />
            <DriveRow icon="🎬" path={storage.movies_path} disk={movieDisk} required={neededOn(storage.movies_path)} />
            <DriveRow icon="📺" path={storage.tv_path} disk={tvDisk} required={neededOn(storage.tv_path)} />
            <p className="text-center text-small text-muted">
              {formatSize(total)} selected{lastCheck && ` · ${formatSize(lastCheck.needed_bytes)} to copy`}
              {missingCount > 0 && (
                <span className="text-danger-text"> · {plural(missingCount, 'file')} not there</span>
              )}
            </p>
            {!batch.running && unset.length > 0 && (
              <p id={HELD_BACK_ID} className="text-center text-small text-warning">
                Set the {unset.join(' and ')} folder in Settings before the start
              </p>
            )}
            {/* One button element that changes its face, so that the focus stays on it. */}
            <div className="flex gap-2">
              {batch.running ? (
                <Button
                  ref={mainButton}
                  variant="danger"
                  className="min-w-0 flex-1 aria-disabled:opacity-60"
                  aria-disabled={batch.stopping === 'now' || undefined}
                  onClick={pressAbort}
                >
                  ✕ Abort
                </Button>
              ) : (
                <Button
                  ref={mainButton}
                  className="min-w-0 flex-1 aria-disabled:opacity-60"
                  aria-disabled={unset.length > 0 || undefined}
                  aria-describedby={unset.length > 0 ? HELD_BACK_ID : undefined}
                  onClick={() => void start()}
                >
                  ⬇ Start Download
                </Button>
              )}
              {batch.running && (
                <Button
                  onFocus={() => (stopAfterFocused.current = true)}
                  // A removed element may report a blur towards nothing; focus taken elsewhere names its target.
                  onBlur={(event) => event.relatedTarget !== null && (stopAfterFocused.current = false)}
                  variant="outline"
                  size="sm"
                  className="shrink-0 aria-disabled:opacity-60"
                  aria-disabled={!filesUnderWay || batch.stopping !== null || undefined}
                  onClick={() =>
                    filesUnderWay && !inGrace() && batch.stopping === null && void stopBatch('after_current')
                  }
                >
                  Stop after this file
                </Button>
              )}
            </div>
            {batch.stopping && (
              <p className="text-center text-caption text-warning">
                {batch.stopping === 'now' ? 'Stopping…' : 'Stopping after this file…'}
              </p>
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
