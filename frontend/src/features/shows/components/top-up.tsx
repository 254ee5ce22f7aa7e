import { useId, useState } from 'react';

import { Button } from '@/components/ui/button';
import { ConfirmDialog } from '@/components/ui/confirm-dialog';
import { nextUnwatched, pathBelowTvFolder, watchedOnDrive } from '@/features/shows/utils/top-up';
import { api } from '@/lib/api';
import { failureText } from '@/lib/api-client';
import { useAppStore } from '@/stores/app-store';
import type { DeleteResponse, EpisodeRecord, ShowRecord } from '@/types/api';
import type { StorageConfig } from '@/types/settings';
import { formatSize, seasonEpisodeCode } from '@/utils/format';

interface TopUpProps {
  show: ShowRecord;
  episodes: EpisodeRecord[];
  onDrive: Record<string, boolean>;
  storage: StorageConfig;
  // After files were deleted: the drive's marks are stale.
  onDeleted?: () => void;
}

// Keeping a show topped up on the drive: queue the next unwatched episodes, and free the space of
// the watched ones still there, after a confirmation that names every file.
export function TopUp({ show, episodes, onDrive, storage, onDeleted }: TopUpProps) {
  const inputId = useId();
  const watchedEpisodes = useAppStore((state) => state.watchedEpisodes);
  const [count, setCount] = useState('3');
  const [confirming, setConfirming] = useState(false);
  const [outcome, setOutcome] = useState<DeleteResponse | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const watched = watchedOnDrive(show, episodes, watchedEpisodes, onDrive);
  const files = watched.map((episode) => pathBelowTvFolder(episode, storage));
  const bytes = watched.reduce((sum, episode) => sum + episode.fileSizeBytes, 0);
  const wanted = Math.floor(Number(count));

  function queueNext() {
    const { addSeason } = useAppStore.getState();
    for (const selection of nextUnwatched(show, episodes, watchedEpisodes, wanted, onDrive)) addSeason(selection);
  }

  async function remove() {
    setConfirming(false);
    setFailure(null);
    try {
      setOutcome(await api.deleteTvFiles(files));
    } catch (error) {
      setFailure(failureText(error));
    }
    onDeleted?.();
    // The On Disk panel and the marks of both tabs list the drive again.
    useAppStore.getState().bumpDriveRevision();
  }

  return (
    <section aria-label="Keep topped up" className="space-y-2 rounded-control border border-line bg-panel px-3 py-2">
      <div className="flex items-center gap-2 text-small">
        <label htmlFor={inputId} className="text-muted">
          Keep the next
        </label>
        <input
          id={inputId}
          type="number"
          min={1}
          value={count}
          onChange={(event) => setCount(event.target.value)}
          className="w-14 rounded-control border border-edge bg-surface px-1.5 py-0.5 focus:border-accent"
        />
        <span className="text-muted">unwatched</span>
        <Button size="sm" disabled={!(wanted > 0)} onClick={queueNext}>
          Queue next {wanted > 0 ? wanted : ''}
        </Button>
      </div>
      {watched.length > 0 && (
        <div className="flex items-center justify-between gap-2 text-small">
          <span className="text-muted">
            {watched.length} watched episode{watched.length > 1 && 's'} on the drive:{' '}
            {watched.map((episode) => seasonEpisodeCode(episode.seasonNumber, episode.episodeNumber)).join(', ')}
          </span>
          <Button variant="outline" size="sm" onClick={() => setConfirming(true)}>
            Free {formatSize(bytes)}
          </Button>
        </div>
      )}
      {outcome && (
        <p className="text-caption text-muted">
          Deleted {outcome.deleted.length} file{outcome.deleted.length !== 1 && 's'}
          {outcome.failed.map(({ path, message }) => (
            <span key={path} className="block font-mono break-all text-danger-text">
              {path}: {message}
            </span>
          ))}
        </p>
      )}
      {failure && <p className="text-caption text-danger-text">Delete failed: {failure}</p>}
      {confirming && (
        // Over the whole page, as the other questions are: the card may be scrolled out of view.
        <ConfirmDialog
          title={`Delete these files from ${storage.tv_path}?`}
          backdrop="fixed inset-0 z-40 bg-black/70"
          className="fixed top-1/2 left-1/2 z-50 w-[min(32rem,90vw)] -translate-x-1/2 -translate-y-1/2 p-4"
          onCancel={() => setConfirming(false)}
          cancel={
            <Button variant="outline" size="sm" className="flex-1">
              Cancel
            </Button>
          }
          confirm={
            <Button variant="danger" size="sm" className="flex-1" onClick={() => void remove()}>
              Delete {files.length} file{files.length > 1 && 's'}
            </Button>
          }
        >
          <ul
            tabIndex={0}
            aria-label="Files to delete"
            className="mt-2 max-h-40 overflow-y-auto font-mono text-caption break-all text-muted"
          >
            {files.map((file) => (
              <li key={file}>{file}</li>
            ))}
          </ul>
        </ConfirmDialog>
      )}
    </section>
  );
}
