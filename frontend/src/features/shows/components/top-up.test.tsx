import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';

import { DEFAULT_SETTINGS } from '@/config/default-settings.gen';
import { TopUp } from '@/features/shows/components/top-up';
import { episodeRecord, showRecord } from '@/features/shows/testing/records';
import { useAppStore } from '@/stores/app-store';
import { json, requests, route } from '@/testing/fetch-stub';

const SHOW = showRecord(1, 'Dark', { tvdbId: 700 });
// Out of order on purpose, with a special and an episode without a file.
const EPISODES = [
  episodeRecord(22, 2, 2),
  episodeRecord(11, 1, 1),
  episodeRecord(1, 0, 1),
  episodeRecord(12, 1, 2),
  { ...episodeRecord(13, 1, 3), filePath: '' },
  episodeRecord(21, 2, 1),
  episodeRecord(23, 2, 3),
].map((episode) => ({ ...episode, fileSizeBytes: 1e9 }));
const storage = { ...DEFAULT_SETTINGS.storage, tv_path: '/mnt/usb/TV' };

function renderTopUp(onDrive: Record<string, boolean> = {}, onDeleted = () => {}) {
  render(<TopUp show={SHOW} episodes={EPISODES} onDrive={onDrive} storage={storage} onDeleted={onDeleted} />);
  return within(screen.getByRole('region', { name: 'Keep topped up' }));
}

describe('TopUp', () => {
  it('queues the next N unwatched episodes across seasons in order', async () => {
    useAppStore.getState().setWatched({ movies: [], episodes: [[700, 1, 1]] });
    const view = renderTopUp();
    const user = userEvent.setup();
    await user.clear(view.getByLabelText('Keep the next'));
    await user.type(view.getByLabelText('Keep the next'), '3');
    await user.click(view.getByRole('button', { name: 'Queue next 3' }));

    const seasons = useAppStore.getState().queue.seasons;
    // Every episode picked is unwatched: the seasons stay "unwatched only".
    expect(seasons.map(({ seasonNumber, unwatchedOnly }) => [seasonNumber, unwatchedOnly])).toEqual([
      [1, true],
      [2, true],
    ]);
    // S01E01 is watched, S01E03 has no file: E02 of season 1, then the first two of season 2.
    expect(seasons.map(({ episodes }) => episodes.map(({ id }) => id))).toEqual([[12], [21, 22]]);
    useAppStore.getState().clearQueue();

    await user.clear(view.getByLabelText('Keep the next'));
    expect(view.getByRole('button', { name: /Queue next/ })).toBeDisabled();
  });

  it('leaves out of the next N the episodes already on the drive', async () => {
    useAppStore.getState().setWatched({ movies: [], episodes: [[700, 1, 1]] });
    const view = renderTopUp({ 'ep-12': true, 'ep-21': true });
    const user = userEvent.setup();
    await user.clear(view.getByLabelText('Keep the next'));
    await user.type(view.getByLabelText('Keep the next'), '3');
    await user.click(view.getByRole('button', { name: 'Queue next 3' }));
    const seasons = useAppStore.getState().queue.seasons;
    expect(seasons.map(({ seasonNumber, episodes }) => [seasonNumber, episodes.map(({ id }) => id)])).toEqual([
      [2, [22]],
    ]);
    useAppStore.getState().clearQueue();
  });

  it('lists the watched episodes on the drive and deletes them only after a confirmation naming them', async () => {
    useAppStore.getState().setWatched({
      movies: [],
      episodes: [
        [700, 1, 1],
        [700, 1, 2],
        [700, 2, 1],
      ],
    });
    route(
      'POST /api/storage/delete',
      json({
        deleted: ['Show/Season 1/e1.mkv'],
        failed: [{ path: 'Show/Season 2/e1.mkv', message: 'Not a regular file: x' }],
      }),
    );
    const onDeleted = vi.fn();
    // S01E02 is watched but not on the drive; S02E02 is on the drive but unwatched.
    const view = renderTopUp({ 'ep-11': true, 'ep-21': true, 'ep-22': true }, onDeleted);
    expect(view.getByText(/2 watched episodes on the drive/)).toHaveTextContent('S01E01, S02E01');
    const user = userEvent.setup();

    await user.click(view.getByRole('button', { name: 'Free 2.0 GB' }));
    const question = screen.getByRole('alertdialog', { name: 'Delete these files from /mnt/usb/TV?' });
    // Over the page, not inside the card that may be scrolled out of view.
    expect(screen.getByRole('region', { name: 'Keep topped up', hidden: true })).not.toContainElement(question);
    let dialog = within(question);
    expect(dialog.getByText('Delete these files from /mnt/usb/TV?')).toBeInTheDocument();
    expect(dialog.getAllByRole('listitem').map((item) => item.textContent)).toEqual([
      'Show/Season 1/e1.mkv',
      'Show/Season 2/e1.mkv',
    ]);
    await user.click(dialog.getByRole('button', { name: 'Cancel' }));
    expect(requests).toHaveLength(0);

    await user.click(view.getByRole('button', { name: 'Free 2.0 GB' }));
    dialog = within(screen.getByRole('alertdialog', { name: 'Delete these files from /mnt/usb/TV?' }));
    await user.click(dialog.getByRole('button', { name: 'Delete 2 files' }));
    expect(JSON.parse(requests[0].body!)).toEqual({ files: ['Show/Season 1/e1.mkv', 'Show/Season 2/e1.mkv'] });
    expect(await view.findByText(/Deleted 1 file/)).toHaveTextContent('Show/Season 2/e1.mkv: Not a regular file: x');
    expect(onDeleted).toHaveBeenCalledOnce();
    // The On Disk panel and the marks fetch the drive again.
    expect(useAppStore.getState().driveRevision).toBe(1);
  });
});
