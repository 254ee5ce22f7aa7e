import { act, cleanup, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { DEFAULT_SETTINGS } from '@/config/default-settings.gen';
import { QueuePanel } from '@/features/queue/components/queue-panel';
import { batchRecord, type EventStream, fakeBatchBackend, itemRecord } from '@/features/queue/testing/batch-backend';
import { followBatch, IDLE_POLL_MS, RETRY_MS } from '@/features/queue/utils/batch-follow';
import { IDLE_BATCH, type SeasonSelection, useAppStore } from '@/stores/app-store';
import { deferred, json, requests, route } from '@/testing/fetch-stub';
import type { BatchItemRecord, BatchRecord, EpisodeRecord, MovieRecord, QueueCheckResponse } from '@/types/api';
import type { AppConfig } from '@/types/settings';

const movie = (id: number, title: string, size: number): MovieRecord => ({
  id,
  title,
  year: 2000,
  tmdbId: id,
  genres: [],
  tags: [],
  filePath: `/data/${title}/${title}.mkv`,
  fileSizeBytes: size,
  quality: '',
  posterUrl: null,
});

const episode = (id: number, episodeNumber: number): EpisodeRecord => ({
  id,
  seriesId: 5,
  seasonNumber: 1,
  episodeNumber,
  title: '',
  runtimeMinutes: 50,
  filePath: `/tv/Dark/Season 1/e${episodeNumber}.mkv`,
  fileSizeBytes: 1e9,
});

const season: SeasonSelection = {
  seriesId: 5,
  seriesTitle: 'Dark',
  tvdbId: 500,
  seasonNumber: 1,
  unwatchedOnly: false,
  episodes: [episode(51, 1), episode(52, 2), episode(53, 3)],
};

const config = (moviesPath: string, tvPath = ''): AppConfig => ({
  ...DEFAULT_SETTINGS,
  storage: { ...DEFAULT_SETTINGS.storage, movies_path: moviesPath, tv_path: tvPath },
});

const disk = (path: string, freeBytes: number) =>
  route(
    `GET /api/storage/disk?path=${encodeURIComponent(path)}`,
    json({ totalBytes: 4e12, usedBytes: 0, freeBytes, path }),
  );

const check = (
  needed: number,
  itemExists: Record<string, boolean> = {},
  skipped = 0,
  neededByDest: Record<string, number> = {},
  found: Partial<QueueCheckResponse> = {},
) =>
  json({
    needed_bytes: needed,
    skipped_bytes: 0,
    skipped_count: skipped,
    item_exists: itemExists,
    needed_by_dest: neededByDest,
    item_bytes: {},
    missing_sources: {},
    subtitle_count: {},
    conversions: {},
    ...found,
  } satisfies QueueCheckResponse);

let stopFollowing: (() => void) | null = null;
afterEach(() => {
  stopFollowing?.();
  stopFollowing = null;
});

// The page as it starts: the follower of the backend's batch, then the panel.
function renderPanel(panelConfig: AppConfig) {
  stopFollowing ??= followBatch();
  return render(<QueuePanel config={panelConfig} />);
}

// Folders set, so that the start is not held back; drives without figures unless a case gives some.
const MOVIES = '/mnt/movies';
const TV = '/mnt/tv';

const unmeasuredDrives = () => {
  for (const path of [MOVIES, TV]) route(`GET /api/storage/disk?path=${encodeURIComponent(path)}`, json({}, 404));
};

const panel = () => within(screen.getByRole('region', { name: '📋 Download Queue' }));
const entry = (name: string) => within(panel().getByRole('listitem', { name }));

// No warnings and no copies in flight unless a case says otherwise; no batch before the first.
let backend: ReturnType<typeof fakeBatchBackend>;
function quietBackend(sizes: Record<string, number> = {}, initial: BatchRecord | null = null) {
  route('POST /api/queue/preflight', json({ file_systems: {}, warnings: {} }));
  route('GET /api/queue/activity', json({ copying: [] }));
  backend = fakeBatchBackend(initial, sizes);
}

// Every panel goes, as at a tab switch; the page, and its follower, stay.
const cleanupPanels = () => cleanup();

const paths = () => requests.map(({ method, path }) => `${method} ${path}`);
const startBodies = () =>
  requests
    .filter(({ method, path }) => method === 'POST' && path === '/api/queue/batch')
    .map(({ body }) => JSON.parse(body!) as { items: { id: string }[] });

// Presses Start and waits until the page follows the events of the batch it started.
async function pressStart(user: ReturnType<typeof userEvent.setup>, name = '⬇ Start Download') {
  const next = backend.nextStart();
  await user.click(panel().getByRole('button', { name }));
  await panel().findByRole('button', { name: '✕ Abort' });
  const stream = await next;
  await act(() => stream.opened);
  return stream;
}

// Starts a batch of the queue from a fresh panel; hands back its stream, the clock and the user.
async function startFromPanel(storage = config(MOVIES, TV)) {
  const clock = vi.spyOn(Date, 'now').mockReturnValue(1_000);
  route('POST /api/queue/check', check(0));
  renderPanel(storage);
  const user = userEvent.setup();
  const stream = await pressStart(user);
  return { stream, clock, user };
}

const failed = (message: string) => ({ outcome: 'failed' as const, message });
const stoppedBefore = { outcome: 'stopped' as const };
const notBegun = { outcome: 'pending' as const };

describe('QueuePanel', () => {
  beforeEach(() => {
    quietBackend();
    unmeasuredDrives();
  });

  it('shows the queue with its on-disk marks, the drives and the total', async () => {
    useAppStore.getState().addMovie(movie(1, 'Heat', 3e9));
    useAppStore.getState().addSeason(season);
    disk('C:\\Movies', 30e9);
    disk('E:\\TV\\', 500e9);
    // The files hold far less than the servers say: the entries and the drive rows show the files'.
    route(
      'POST /api/queue/check',
      check(
        2e6,
        { 'movie-1': true, 'ep-51': true, 'ep-53': true },
        3,
        { 'C:\\Movies': 0, 'E:\\TV\\': 2e6 },
        { item_bytes: { 'movie-1': 0, 'ep-51': 0, 'ep-52': 2e6, 'ep-53': 0 }, skipped_bytes: 3e6 },
      ),
    );
    renderPanel(config('C:\\Movies', 'E:\\TV\\'));

    expect(await entry('Heat').findByText('✓ on disk')).toBeInTheDocument();
    expect(entry('Heat').queryByText(/GB|MB/)).toBeNull();
    expect(entry('Dark season 1').getByText('3 eps · 2.0 MB')).toBeInTheDocument();
    expect(entry('Dark season 1').getByText('· 2/3 on disk', { exact: false })).toBeInTheDocument();
    expect(entry('Dark season 1').getAllByText('✓ on disk')).toHaveLength(2);
    expect(
      panel()
        .getAllByRole('definition')
        .map((figure) => figure.textContent),
    ).toEqual(['1', '1', '5.0 MB']);
    expect(await panel().findByText('-10.0 GB usable')).toHaveClass('text-danger-text');
    expect(await panel().findByText('500 GB free · 500 GB after the copy')).toHaveClass('text-success-text');
    expect(panel().getByText('E:\\TV\\')).toBeInTheDocument();
    // What is picked, as the files found (those to copy and those already there), not the
    // servers' 6 GB.
    expect(panel().getByText('5.0 MB selected · 2.0 MB to copy')).toBeInTheDocument();
  });

  it('marks a source that is not there, counts it apart, and counts the progress up to "to copy"', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(0);
    const found = { 'movie-1': 3e6, 'movie-2': 0, 'ep-51': 2e6, 'ep-52': 2e6, 'ep-53': 0 };
    quietBackend(found);
    useAppStore.getState().addMovie(movie(1, 'Heat', 3e9));
    useAppStore.getState().addMovie(movie(2, 'Ran', 4e9));
    useAppStore.getState().addSeason(season);
    route(
      'POST /api/queue/check',
      check(
        7e6,
        {},
        0,
        { [MOVIES]: 3e6, [TV]: 4e6 },
        {
          item_bytes: found,
          missing_sources: { 'movie-2': '/data/Ran/Ran.mkv', 'ep-53': '/tv/Dark/Season 1/e3.mkv' },
          subtitle_count: { 'movie-1': 2, 'ep-51': 1, 'ep-52': 1 },
        },
      ),
    );
    renderPanel(config(MOVIES, TV));

    expect(await entry('Ran').findByText('The file is not there: /data/Ran/Ran.mkv')).toHaveClass('text-danger-text');
    expect(entry('Heat').getByText('3.0 MB · 2 subtitles')).toBeInTheDocument();
    expect(
      entry('Dark season 1').getByText('E03: The file is not there: /tv/Dark/Season 1/e3.mkv'),
    ).toBeInTheDocument();
    expect(entry('Dark season 1').getByText('2 subtitles go along')).toBeInTheDocument();
    expect(panel().getByText(/selected · 7\.0 MB to copy/)).toHaveTextContent(
      '7.0 MB selected · 7.0 MB to copy · 2 files not there',
    );

    const stream = await pressStart(userEvent.setup());
    await stream.send({ type: 'start', id: 'movie-1', label: 'Heat' });
    // The total is what the check found to copy, not the servers' 10 GB.
    expect(panel().getByRole('region', { name: 'Batch progress' })).toHaveTextContent('0 B of 7.0 MB');
    await backend.finish(stream);
  });

  it('holds the start back, saying why, while a folder the queue needs is not set', async () => {
    useAppStore.getState().addMovie(movie(1, 'Heat', 1e9));
    useAppStore.getState().addSeason(season);
    route('POST /api/queue/check', check(0));
    renderPanel(config(MOVIES, ''));
    const start = panel().getByRole('button', { name: '⬇ Start Download' });
    expect(start).toHaveAttribute('aria-disabled', 'true');
    expect(start).toHaveAccessibleDescription('Set the TV folder in Settings before the start');
    await userEvent.click(start);
    expect(paths()).not.toContain('POST /api/queue/batch');
  });

  it('checks again when a count or the settings change, and an emptied queue shows "Nothing selected"', async () => {
    route('POST /api/queue/check', check(0));
    const { rerender } = renderPanel(config(''));
    expect(panel().getByText('Nothing selected')).toBeInTheDocument();
    // The page asks the backend for its batch, and nothing of the queue: until the batch is read,
    // the page does not know whether a copy holds the drives the check would read.
    act(() => useAppStore.getState().addMovie(movie(1, 'Heat', 1e9)));
    act(() => useAppStore.getState().addMovie(movie(1, 'Heat (director’s cut)', 1e9)));
    expect(paths()).toEqual(['GET /api/queue/batch']);
    await waitFor(() => expect(useAppStore.getState().batchRead).toBe(true));
    expect(requests.map(({ path }) => path)).toEqual(['/api/queue/batch', '/api/queue/check', '/api/queue/preflight']);
    // The settings arrive after a queue kept from the last session was first checked.
    disk('/mnt/movies', 900e9);
    rerender(<QueuePanel config={config('/mnt/movies')} />);
    const checked = requests.filter(({ path }) => path === '/api/queue/check');
    expect(JSON.parse(checked.at(-1)!.body!).items[0].dest_dir).toBe('/mnt/movies');
    act(() => useAppStore.getState().clearQueue());
    expect(panel().getByText('Nothing selected')).toBeInTheDocument();
    expect(panel().queryByRole('button', { name: '⬇ Start Download' })).toBeNull();
  });

  it('moves the focus to the next entry, the one before, then the panel as entries go', async () => {
    route('POST /api/queue/check', check(0));
    for (const [id, title] of [
      [1, 'Heat'],
      [2, 'Ran'],
      [3, 'Alien'],
    ] as const)
      useAppStore.getState().addMovie(movie(id, title, 1e9));
    useAppStore.getState().addSeason(season);
    renderPanel(config(MOVIES, TV));
    const user = userEvent.setup();
    const remove = (name: string) => panel().getByRole('button', { name: `Remove ${name}` });

    await user.click(remove('Ran'));
    expect(remove('Alien')).toHaveFocus();
    await user.click(remove('Dark season 1'));
    expect(remove('Alien')).toHaveFocus();
    await user.keyboard('{Enter}');
    expect(remove('Heat')).toHaveFocus();
    await user.click(panel().getByRole('button', { name: 'Clear all' }));
    expect(panel().getByText('Nothing selected')).toBeInTheDocument();
    expect(screen.getByRole('region', { name: '📋 Download Queue' })).toHaveFocus();
  });

  it('does nothing on a second press while the first waits for its check', async () => {
    useAppStore.getState().addMovie(movie(1, 'Heat', 1e9));
    route('POST /api/queue/check', check(0));
    renderPanel(config(MOVIES, TV));
    const answer = deferred();
    route('POST /api/queue/check', () => answer.promise);
    const user = userEvent.setup();
    const next = backend.nextStart();

    await user.click(panel().getByRole('button', { name: '⬇ Start Download' }));
    await user.click(panel().getByRole('button', { name: '⬇ Start Download' }));
    answer.resolve(check(1e9));
    await panel().findByRole('button', { name: '✕ Abort' });
    const stream = await next;
    expect(requests.filter(({ path }) => path === '/api/queue/check')).toHaveLength(2);
    expect(startBodies()).toHaveLength(1);
    await backend.finish(stream);
  });

  it('draws the events per item, movies and episodes, and the overall line', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(0);
    quietBackend({ 'movie-1': 2e9 });
    useAppStore.getState().addMovie(movie(1, 'Heat', 2e9));
    useAppStore.getState().addSeason(season);
    route('POST /api/queue/check', check(0));
    renderPanel(config(MOVIES, TV));
    const stream = await pressStart(userEvent.setup());

    await stream.send({ type: 'start', id: 'movie-1', label: 'Heat' });
    await stream.send({ type: 'progress', id: 'movie-1', percent: 50 });
    expect(entry('Heat').getByText('Copying')).toBeInTheDocument();
    expect(entry('Heat').getByRole('progressbar')).toHaveAttribute('aria-valuenow', '50');
    vi.spyOn(Date, 'now').mockReturnValue(2000);
    await stream.send({ type: 'done', id: 'movie-1' });
    await stream.send({ type: 'skipped', id: 'ep-51' });
    await stream.send({ type: 'error', id: 'ep-52', message: 'Permission denied (os error 13): /x' });
    const overview = panel().getByRole('region', { name: 'Batch progress' });
    expect(overview).toHaveTextContent('1 of 4 files · 1 skipped · 1 failed');
    expect(overview).toHaveTextContent('2.0 GB of 3.0 GB · 1.0 GB/s · 1s left');

    const episodes = entry('Dark season 1');
    expect(episodes.getByText('skipped')).toBeInTheDocument();
    expect(episodes.getByText('error')).toHaveClass('text-danger-text');
    expect(episodes.getByText('Permission denied (os error 13): /x')).toBeInTheDocument();
    expect(episodes.queryByText('E03')).toBeNull();
    await backend.finish(stream, {
      outcomes: { 'ep-51': { outcome: 'skipped' }, 'ep-52': failed('Permission denied (os error 13): /x') },
    });
    expect(await panel().findByRole('button', { name: '⬇ Start Download' })).toBeInTheDocument();
    expect(entry('Heat').getByText('Done')).toBeInTheDocument();
    expect(entry('Dark season 1').getByText('Permission denied (os error 13): /x')).toBeInTheDocument();
  });

  it('keeps a running batch when the panel is discarded: a new panel shows it and stops it', async () => {
    useAppStore.getState().addMovie(movie(1, 'Heat', 1e9));
    useAppStore.getState().addMovie(movie(2, 'Ran', 1e9));
    route('POST /api/queue/stop', json({ stopping: true }));
    const { stream, clock, user } = await startFromPanel();
    await stream.send({ type: 'start', id: 'movie-1', label: 'Heat' });
    await stream.send({ type: 'progress', id: 'movie-1', percent: 40 });
    cleanupPanels();

    // Abort's first moments count from the batch's start, not from the new panel's.
    clock.mockReturnValue(10_000);
    render(<QueuePanel config={config(MOVIES, TV)} />);
    expect(entry('Heat').getByRole('progressbar')).toHaveAttribute('aria-valuenow', '40');
    await user.click(panel().getByRole('button', { name: '✕ Abort' }));
    const stop = requests.find(({ path }) => path === '/api/queue/stop')!;
    expect(JSON.parse(stop.body!)).toEqual({ when: 'now' });
    expect(panel().getByText('Stopping…')).toBeInTheDocument();
    await stream.send({ type: 'stopping', when: 'now' });
    await stream.send({ type: 'error', id: 'movie-1', message: 'Stopped: the unfinished copy was removed' });
    expect(entry('Heat').getByText('Stopped')).toBeInTheDocument();
    await backend.finish(stream, {
      state: 'stopped',
      stopped: 'Stopped on request',
      outcomes: {
        'movie-1': { outcome: 'stopped', message: 'Stopped: the unfinished copy was removed' },
        'movie-2': stoppedBefore,
      },
    });

    expect(await panel().findByRole('button', { name: '⬇ Start Download' })).toBeInTheDocument();
    expect(entry('Heat').getByText('Stopped')).toBeInTheDocument();
    expect(entry('Heat').getByText('Stopped: the unfinished copy was removed')).toBeInTheDocument();
    expect(entry('Ran').queryByRole('progressbar')).toBeNull();
    const summary = panel().getByRole('region', { name: 'Last batch' });
    expect(summary).toHaveTextContent('0 copied · 0 skipped · 0 failed · 2 not copied');
    expect(within(summary).getByText('Stopped on request')).toBeInTheDocument();
    expect(await within(summary).findByText('Safe to remove the drive')).toBeInTheDocument();
    expect(within(summary).queryByRole('button', { name: 'Retry failed' })).toBeNull();
    // What the stop left can go on.
    expect(within(summary).getByRole('button', { name: 'Resume' })).toBeInTheDocument();
  });

  it.each([
    ['Cancel', 0],
    ['Download anyway', 1],
  ])('warns when the batch does not fit the drive it goes to; "%s"', async (button, starts) => {
    useAppStore.getState().addSeason(season);
    disk('/mnt/movies', 900e9);
    disk('/mnt/tv', 2e9);
    route('POST /api/queue/check', check(0));
    renderPanel(config('/mnt/movies', '/mnt/tv'));
    await panel().findByText('2.0 GB free');
    route('POST /api/queue/check', check(3e9, {}, 2, { '/mnt/tv': 3e9 }));
    const next = backend.nextStart();
    await userEvent.click(panel().getByRole('button', { name: '⬇ Start Download' }));

    const warning = within(await panel().findByRole('alertdialog', { name: 'Not enough space' }));
    expect(warning.getByText(/^TV drive:/)).toHaveTextContent('TV drive: /mnt/tv');
    expect(warning.getByText(/needed but only/).textContent).toBe('3.0 GB needed but only 2.0 GB usable.');
    expect(warning.getByText('2 files will be skipped (already on disk).')).toBeInTheDocument();
    act(() => useAppStore.getState().clearQueue());
    await userEvent.click(warning.getByRole('button', { name: button }));
    expect(panel().queryByRole('alertdialog')).toBeNull();
    expect(startBodies()).toHaveLength(starts);
    if (starts) {
      expect(startBodies()[0].items.map(({ id }) => id)).toEqual(['ep-51', 'ep-52', 'ep-53']);
      await backend.finish(await next);
    }
  });

  it('starts anyway when the space check fails', async () => {
    const warnings = vi.spyOn(console, 'warn').mockImplementation(() => {});
    useAppStore.getState().addMovie(movie(1, 'Heat', 1e9));
    route('POST /api/queue/check', check(0));
    renderPanel(config(MOVIES, TV));
    route('POST /api/queue/check', json({ detail: 'boom' }, 500));
    const stream = await pressStart(userEvent.setup());
    expect(warnings).toHaveBeenCalledWith(
      'Space check failed, proceeding anyway',
      expect.objectContaining({ message: 'POST /queue/check failed: 500' }),
    );
    await backend.finish(stream);
  });

  it('shows pre-flight warnings per entry before the copy, and the copy still starts', async () => {
    useAppStore.getState().addMovie(movie(1, 'Heat', 5e9));
    useAppStore.getState().addSeason(season);
    route('POST /api/queue/check', check(0));
    route(
      'POST /api/queue/preflight',
      json({
        file_systems: { '/mnt/usb': 'vfat' },
        warnings: {
          'movie-1': ['File is 4.3 GB (the FAT32 limit) or larger: a FAT32 volume cannot hold it in one file'],
          'ep-52': ["Name 'Dark: Part 2.mkv' has characters FAT32 refuses: ':'"],
        },
      }),
    );
    disk('/mnt/usb', 500e9);
    renderPanel(config('/mnt/usb', '/mnt/usb'));

    const heatNotes = within(await entry('Heat').findByRole('list', { name: 'Pre-flight warnings' }));
    expect(heatNotes.getByText(/FAT32 volume cannot hold/)).toBeInTheDocument();
    expect(entry('Dark season 1').getByRole('list', { name: 'Pre-flight warnings' }).textContent).toBe(
      "⚠ E02: Name 'Dark: Part 2.mkv' has characters FAT32 refuses: ':'",
    );
    const sent = JSON.parse(requests.find(({ path }) => path === '/api/queue/preflight')!.body!);
    expect(sent.items.map(({ id }: { id: string }) => id)).toEqual(['movie-1', 'ep-51', 'ep-52', 'ep-53']);

    const stream = await pressStart(userEvent.setup());
    await stream.send({ type: 'start', id: 'movie-1', label: 'Heat' });
    // Once the item is under way its progress replaces the warning.
    expect(entry('Heat').queryByRole('list', { name: 'Pre-flight warnings' })).toBeNull();
    await backend.finish(stream);
  });

  it('carries the subtitle and verify options and shows the verify phase apart from the copy', async () => {
    useAppStore.getState().addMovie(movie(1, 'Heat', 1e9));
    route('POST /api/queue/check', check(0));
    const storage = { ...config(MOVIES, TV).storage, copy_subtitles: true, verify_copies: true };
    renderPanel({ ...DEFAULT_SETTINGS, storage });
    const stream = await pressStart(userEvent.setup());
    expect(startBodies()[0]).toMatchObject({ copy_subtitles: true, verify_copies: true });

    await stream.send({ type: 'start', id: 'movie-1', label: 'Heat' });
    await stream.send({ type: 'progress', id: 'movie-1', percent: 100 });
    expect(entry('Heat').getByText('Copying')).toBeInTheDocument();
    await stream.send({ type: 'verify', id: 'movie-1' });
    expect(entry('Heat').getByText('Verifying')).toBeInTheDocument();
    expect(entry('Heat').getByRole('progressbar').firstElementChild).toHaveClass('bg-warning');
    await stream.send({ type: 'done', id: 'movie-1' });
    expect(entry('Heat').getByText('Done')).toBeInTheDocument();
    await backend.finish(stream);
  });

  it('counts the episodes an unwatched-only season will copy, not the whole season', async () => {
    useAppStore.getState().setWatched({ movies: [], episodes: [[500, 1, 1]] });
    useAppStore.getState().addSeason({ ...season, unwatchedOnly: true });
    route('POST /api/queue/check', check(0));
    const { unmount } = renderPanel(config(MOVIES, TV));
    // Its size too, and the "selected" figure: the watched episode is not taken.
    expect(entry('Dark season 1').getByText('2 eps · 2.0 GB')).toBeInTheDocument();
    expect(panel().getByText('2.0 GB selected')).toBeInTheDocument();
    unmount();

    useAppStore.getState().addSeason({ ...season, unwatchedOnly: false });
    render(<QueuePanel config={config(MOVIES, TV)} />);
    expect(entry('Dark season 1').getByText('3 eps · 3.0 GB')).toBeInTheDocument();
  });
});

const FFMPEG = { available: true, ffmpeg: '/usr/bin/ffmpeg', encoders: ['libx264'], tone_mapping: true };
const NO_FFMPEG = {
  available: false,
  message: 'ffmpeg was not found on the PATH; install it or set its path in Settings',
  ffmpeg: '',
  encoders: [],
  tone_mapping: false,
};
const bodiesTo = (path: string) =>
  requests
    .filter((request) => request.method === 'POST' && request.path === path)
    .map(({ body }) => JSON.parse(body!) as { quality?: string });
const qualitySelect = () => panel().getByRole('combobox', { name: 'Quality' });

describe('QueuePanel quality', () => {
  beforeEach(() => {
    quietBackend();
    unmeasuredDrives();
    useAppStore.getState().addMovie(movie(1, 'Heat', 41_249_999_999));
  });

  it('starts from the saved default, sends the choice with each request, and checks again when it changes', async () => {
    useAppStore.getState().setFfmpeg(FFMPEG);
    route('POST /api/queue/check', check(0));
    renderPanel({ ...config(MOVIES, TV), storage: { ...config(MOVIES, TV).storage, quality: '720p' } });
    expect(qualitySelect()).toHaveDisplayValue('720p · 4 Mbps');
    await waitFor(() => expect(bodiesTo('/api/queue/preflight')).toHaveLength(1));
    expect(bodiesTo('/api/queue/check').map(({ quality }) => quality)).toEqual(['720p']);
    expect(bodiesTo('/api/queue/preflight')[0].quality).toBe('720p');

    const user = userEvent.setup();
    await user.selectOptions(qualitySelect(), '480p · 1.5 Mbps');
    await waitFor(() => expect(bodiesTo('/api/queue/check').map(({ quality }) => quality)).toEqual(['720p', '480p']));
    expect(bodiesTo('/api/queue/preflight').at(-1)!.quality).toBe('480p');

    const stream = await pressStart(user);
    expect(startBodies()[0]).toMatchObject({ quality: '480p' });
    // The batch keeps the quality it was started with.
    expect(qualitySelect()).toBeDisabled();
    await backend.finish(stream);
  });

  it('without ffmpeg, offers Original only, says why beside the select, and asks for Original', async () => {
    useAppStore.getState().setFfmpeg(NO_FFMPEG);
    route('POST /api/queue/check', check(0));
    renderPanel({ ...config(MOVIES, TV), storage: { ...config(MOVIES, TV).storage, quality: 'fat32' } });
    const options = within(qualitySelect()).getAllByRole('option') as HTMLOptionElement[];
    expect(options.filter(({ disabled }) => !disabled).map(({ text }) => text)).toEqual(['Original']);
    expect(qualitySelect()).toHaveDisplayValue('Original');
    expect(qualitySelect()).toHaveAccessibleDescription(NO_FFMPEG.message);
    await waitFor(() => expect(bodiesTo('/api/queue/check')).toHaveLength(1));
    expect(bodiesTo('/api/queue/check')[0].quality).toBe('original');
  });

  it("says what each file becomes, in the panel's sizes, a refusal as the file's warning", async () => {
    useAppStore.getState().setFfmpeg(FFMPEG);
    useAppStore.getState().addMovie(movie(2, 'Ran', 2e9));
    useAppStore.getState().addMovie(movie(3, 'Brazil', 5e9));
    useAppStore.getState().addSeason(season);
    const convert = (quality: '720p' | '480p', estimated: number, source: number) => ({
      action: 'convert' as const,
      quality,
      estimated_bytes: estimated,
      source_bytes: source,
      container: 'mp4',
    });
    const kept = (bytes: number) => ({ action: 'keep' as const, estimated_bytes: bytes, source_bytes: bytes });
    route(
      'POST /api/queue/check',
      check(
        0,
        {},
        0,
        {},
        {
          item_bytes: { 'movie-1': 3_690_000_000, 'movie-2': 2e9, 'ep-51': 5e8, 'ep-52': 4e8, 'ep-53': 1e9 },
          conversions: {
            'movie-1': convert('720p', 3_690_000_000, 41_249_999_999),
            'movie-2': kept(2e9),
            'movie-3': {
              action: 'refused',
              estimated_bytes: 0,
              source_bytes: 5e9,
              message: 'ffprobe found no video stream',
            },
            'ep-51': convert('480p', 5e8, 1e9),
            'ep-52': convert('480p', 4e8, 1e9),
            'ep-53': kept(1e9),
          },
        },
      ),
    );
    renderPanel({ ...config(MOVIES, TV), storage: { ...config(MOVIES, TV).storage, quality: '720p' } });

    expect(await entry('Heat').findByText('→ 720p · about 3.7 GB (from 41.2 GB)')).toBeInTheDocument();
    // The entry's size is the estimate.
    expect(entry('Heat').getByText('3.7 GB')).toBeInTheDocument();
    expect(entry('Ran').getByText('kept as it is')).toBeInTheDocument();
    expect(
      within(entry('Brazil').getByRole('list', { name: 'Pre-flight warnings' })).getByRole('listitem'),
    ).toHaveTextContent('⚠ ffprobe found no video stream');
    expect(entry('Dark season 1').getByText('2 eps → 480p · about 900 MB (from 2.0 GB)')).toBeInTheDocument();
    expect(entry('Dark season 1').getByText('1 ep kept as it is')).toBeInTheDocument();
  });

  it('shows the pace and the time left while a file converts, apart from a copy', async () => {
    useAppStore.getState().setFfmpeg(FFMPEG);
    useAppStore.getState().addSeason(season);
    route('POST /api/queue/check', check(0));
    renderPanel({ ...config(MOVIES, TV), storage: { ...config(MOVIES, TV).storage, quality: '720p' } });
    const stream = await pressStart(userEvent.setup());

    await stream.send({ type: 'start', id: 'movie-1', label: 'Heat' });
    expect(entry('Heat').getByText('Copying')).toBeInTheDocument();
    await stream.send({ type: 'convert', id: 'movie-1' });
    expect(entry('Heat').getByText('Converting 0 %')).toBeInTheDocument();
    await stream.send({ type: 'progress', id: 'movie-1', percent: 42, speed: 3.14, seconds_left: 720 });
    expect(entry('Heat').getByText('Converting 42 % · 3.1× · 12m left')).toBeInTheDocument();
    expect(entry('Heat').getByRole('progressbar')).toHaveAttribute('aria-valuenow', '42');
    await stream.send({ type: 'done', id: 'movie-1' });
    expect(entry('Heat').getByText('Done')).toBeInTheDocument();

    await stream.send({ type: 'start', id: 'ep-51', label: 'Dark S01E01' });
    await stream.send({ type: 'convert', id: 'ep-51' });
    await stream.send({ type: 'progress', id: 'ep-51', percent: 7, speed: 0.8, seconds_left: 3_725 });
    expect(entry('Dark season 1').getByText('Converting 7 % · 0.8× · 1h 2m left')).toBeInTheDocument();
    // A kept episode is copied as it is.
    await stream.send({ type: 'done', id: 'ep-51' });
    await stream.send({ type: 'start', id: 'ep-52', label: 'Dark S01E02' });
    await stream.send({ type: 'progress', id: 'ep-52', percent: 50 });
    expect(entry('Dark season 1').getByText('copying')).toBeInTheDocument();
    await backend.finish(stream);
  });

  it('reads a file under conversion from the record of a batch found running', async () => {
    useAppStore.getState().setFfmpeg(FFMPEG);
    route('POST /api/queue/check', check(0));
    quietBackend(
      {},
      batchRecord([
        itemRecord('movie-1', 'Heat', 'copying', {
          convert: '720p',
          converting: true,
          total_bytes: 37e8,
          copied_bytes: 1554e6,
        }),
      ]),
    );
    backend.follow();
    renderPanel(config(MOVIES, TV));
    expect(await entry('Heat').findByText('Converting 42 %')).toBeInTheDocument();
  });
});

// Heat, Ran and three episodes of Dark: the queue of most cases below, and its backend items.
const ITEMS = [
  ['movie-1', 'Heat'],
  ['movie-2', 'Ran'],
  ['ep-51', 'Dark S01E01'],
  ['ep-52', 'Dark S01E02'],
  ['ep-53', 'Dark S01E03'],
] as const;
const items = (outcomes: Record<string, Partial<BatchItemRecord>> = {}) =>
  ITEMS.map(([id, label]) => {
    const { outcome = 'pending', ...more } = outcomes[id] ?? {};
    return itemRecord(id, label, outcome, more);
  });

describe('QueuePanel at the end of a batch', () => {
  beforeEach(() => {
    quietBackend();
    unmeasuredDrives();
    useAppStore.getState().addMovie(movie(1, 'Heat', 1e9));
    useAppStore.getState().addMovie(movie(2, 'Ran', 1e9));
    useAppStore.getState().addSeason(season);
  });

  it('sums up a run-through, failures first, then fetches the drives and the marks again', async () => {
    disk('/mnt/movies', 900e9);
    disk('/mnt/tv', 900e9);
    const { stream } = await startFromPanel(config('/mnt/movies', '/mnt/tv'));
    await stream.send({ type: 'start', id: 'movie-1', label: 'Heat' });
    await stream.send({ type: 'done', id: 'movie-1' });
    await stream.send({ type: 'error', id: 'movie-2', message: 'Source file not found: /data/Ran/Ran.mkv' });
    requests.length = 0;
    await backend.finish(stream, {
      outcomes: {
        'movie-2': failed('Source file not found: /data/Ran/Ran.mkv'),
        'ep-51': { outcome: 'skipped' },
        'ep-52': failed('Permission denied'),
      },
    });

    const summary = within(await panel().findByRole('region', { name: 'Last batch' }));
    expect(summary.getByText('2 copied · 1 skipped · 2 failed')).toBeInTheDocument();
    expect(summary.getAllByRole('listitem').map((line) => line.textContent)).toEqual([
      'Ran: Source file not found: /data/Ran/Ran.mkv',
      'Dark S01E02: Permission denied',
    ]);
    // Two files failed: the line does not say that all are on the drive.
    expect(summary.getByText('The batch ran to its end; 2 files not copied')).toBeInTheDocument();
    expect(await summary.findByText('Safe to remove the drive')).toBeInTheDocument();
    // A run-through leaves nothing to resume: the failed files are retried instead.
    expect(summary.queryByRole('button', { name: 'Resume' })).toBeNull();
    expect(paths()).toEqual(
      expect.arrayContaining([
        'GET /api/queue/batch',
        'GET /api/storage/disk?path=%2Fmnt%2Fmovies',
        'GET /api/storage/disk?path=%2Fmnt%2Ftv',
        'POST /api/queue/check',
        'GET /api/queue/activity',
      ]),
    );
    expect(useAppStore.getState().driveRevision).toBe(1);
  });

  it("lets the summary be dismissed, with the batch's progress, for good, and drops it at the next start", async () => {
    const { stream, user } = await startFromPanel();
    await stream.send({ type: 'start', id: 'movie-1', label: 'Heat' });
    await stream.send({ type: 'done', id: 'movie-1' });
    await backend.finish(stream);
    await panel().findByRole('region', { name: 'Last batch' });
    await user.click(panel().getByRole('button', { name: "Dismiss the last batch's summary" }));
    expect(panel().queryByRole('region', { name: 'Last batch' })).toBeNull();
    expect(panel().queryByRole('region', { name: 'Batch progress' })).toBeNull();
    expect(screen.getByRole('region', { name: '📋 Download Queue' })).toHaveFocus();
    expect(useAppStore.getState().batch.items).toEqual([]);

    // A page opened afresh, or a second window, reads the same ended batch and leaves it dismissed.
    stopFollowing!();
    act(() => useAppStore.getState().updateBatch(IDLE_BATCH));
    requests.length = 0;
    stopFollowing = followBatch();
    await vi.waitFor(() => expect(paths()).toContain('GET /api/queue/batch'));
    await act(async () => {});
    expect(panel().queryByRole('region', { name: 'Last batch' })).toBeNull();

    const next = await pressStart(user);
    expect(panel().queryByRole('region', { name: 'Last batch' })).toBeNull();
    // The focus is on the new batch's progress, where a second Enter does nothing.
    expect(panel().getByRole('region', { name: 'Batch progress' })).toHaveFocus();
    await backend.finish(next);
    // The new batch's end has a summary of its own.
    await panel().findByRole('region', { name: 'Last batch' });
  });

  it('ignores Abort in its first 600 ms, so that a double-click on Start goes on copying', async () => {
    route('POST /api/queue/stop', json({ stopping: true }));
    const { stream, clock, user } = await startFromPanel();
    clock.mockReturnValue(1_300);
    await user.click(panel().getByRole('button', { name: '✕ Abort' }));
    expect(paths()).not.toContain('POST /api/queue/stop');
    clock.mockReturnValue(1_600);
    await user.click(panel().getByRole('button', { name: '✕ Abort' }));
    expect(paths()).toContain('POST /api/queue/stop');
    await backend.finish(stream, { state: 'stopped', stopped: 'Stopped on request' });
  });

  it('stops after the file under way on request; the button takes presses once a file is under way', async () => {
    route('POST /api/queue/stop', json({ stopping: true }));
    const { stream, clock, user } = await startFromPanel();
    const stopAfter = () => panel().queryByRole('button', { name: 'Stop after this file' });
    // There from the start, so that Abort keeps its place, but held back until a file is under way.
    expect(stopAfter()).toHaveAttribute('aria-disabled', 'true');
    clock.mockReturnValue(1_600);
    await user.click(stopAfter()!);
    expect(paths()).not.toContain('POST /api/queue/stop');
    await stream.send({ type: 'start', id: 'movie-1', label: 'Heat' });
    expect(stopAfter()).not.toHaveAttribute('aria-disabled');
    await user.click(stopAfter()!);
    const stop = requests.find(({ path }) => path === '/api/queue/stop')!;
    expect(JSON.parse(stop.body!)).toEqual({ when: 'after_current' });
    expect(stopAfter()).toHaveAttribute('aria-disabled', 'true');
    expect(panel().getByText('Stopping after this file…')).toBeInTheDocument();
    await stream.send({ type: 'stopping', when: 'after_current' });
    await stream.send({ type: 'done', id: 'movie-1' });
    const left = { 'movie-2': stoppedBefore, 'ep-51': notBegun, 'ep-52': notBegun, 'ep-53': notBegun };
    await backend.finish(stream, { state: 'stopped', stopped: 'Stopped on request', outcomes: left });
    await vi.waitFor(() => expect(stopAfter()).toBeNull());
    expect(panel().getByRole('button', { name: '⬇ Start Download' })).toHaveFocus();

    expect(entry('Heat').getByText('Done')).toBeInTheDocument();
    expect(entry('Ran').queryByRole('progressbar')).toBeNull();
    const summary = panel().getByRole('region', { name: 'Last batch' });
    expect(summary).toHaveTextContent('1 copied · 0 skipped · 0 failed · 4 not copied');
    expect(within(summary).getByText('Stopped on request')).toBeInTheDocument();
  });

  it('tells every page following of a stop another window asked for', async () => {
    const { stream } = await startFromPanel();
    await stream.send({ type: 'start', id: 'movie-1', label: 'Heat' });
    await stream.send({ type: 'stopping', when: 'after_current' });
    expect(panel().getByText('Stopping after this file…')).toBeInTheDocument();
    expect(panel().getByRole('button', { name: 'Stop after this file' })).toHaveAttribute('aria-disabled', 'true');
    await stream.send({ type: 'stopping', when: 'now' });
    expect(panel().getByText('Stopping…')).toBeInTheDocument();
    expect(panel().getByRole('button', { name: '✕ Abort' })).toHaveAttribute('aria-disabled', 'true');
    await backend.finish(stream, { state: 'stopped', stopped: 'Stopped on request' });
  });

  it('shows the reason of a drive that went away, on the file and in the summary', async () => {
    const { stream } = await startFromPanel();
    const gone = 'The drive that held /mnt/usb is no longer there';
    await stream.send({ type: 'start', id: 'movie-1', label: 'Heat' });
    await stream.send({ type: 'error', id: 'movie-1', message: gone });
    const left = { 'movie-1': failed(gone), 'movie-2': notBegun, 'ep-51': notBegun, 'ep-52': notBegun };
    await backend.finish(stream, { state: 'failed', stopped: gone, outcomes: { ...left, 'ep-53': notBegun } });
    const summary = within(await panel().findByRole('region', { name: 'Last batch' }));
    expect(entry('Heat').getByText('Error')).toBeInTheDocument();
    expect(entry('Heat').getByText(gone)).toBeInTheDocument();
    expect(summary.getByText(`Stopped: ${gone}`)).toHaveClass('text-danger-text');
    expect(summary.getByRole('listitem')).toHaveTextContent(`Heat: ${gone}`);
    expect(summary.getByRole('button', { name: 'Resume' })).toBeInTheDocument();
  });

  it.each<[string, number, string]>([
    ['refuses the batch', 422, 'The batch did not start: POST /queue/batch failed: 422 (items: too many)'],
    ['cannot be reached', 0, 'The batch did not start: Failed to fetch'],
  ])('says so when the backend %s, and the panel can start again', async (_case, status, line) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    route('POST /api/queue/check', check(0));
    route('POST /api/queue/batch', () =>
      status
        ? json({ detail: [{ loc: ['body', 'items'], msg: 'too many' }] }, status)
        : Promise.reject(new TypeError('Failed to fetch')),
    );
    renderPanel(config(MOVIES, TV));
    await userEvent.click(panel().getByRole('button', { name: '⬇ Start Download' }));
    expect(await panel().findByText(line)).toBeInTheDocument();
    expect(panel().getByRole('button', { name: '⬇ Start Download' })).toBeInTheDocument();
    expect(panel().queryByRole('region', { name: 'Batch progress' })).toBeNull();
  });

  it('shows the batch another window runs when the backend refuses a second one', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    route('POST /api/queue/check', check(0));
    const running = batchRecord(items({ 'movie-1': { outcome: 'copying', copied_bytes: 3e8 } }), { id: 9, seq: 4 });
    route('POST /api/queue/batch', () => {
      backend.set(running);
      return json({ detail: 'A batch is already running: stop it or wait for its end' }, 409);
    });
    renderPanel(config(MOVIES, TV));
    const followed = new Promise<void>((resolve) =>
      route('GET /api/queue/events?after=4&batch=9', () => {
        resolve();
        return new Response(new ReadableStream());
      }),
    );
    await userEvent.click(panel().getByRole('button', { name: '⬇ Start Download' }));
    expect(
      await panel().findByText(
        'The batch did not start: POST /queue/batch failed: 409 (A batch is already running: stop it or wait for its end)',
      ),
    ).toBeInTheDocument();
    await act(() => followed);
    expect(await entry('Heat').findByRole('progressbar')).toHaveAttribute('aria-valuenow', '30');
    expect(panel().getByRole('button', { name: '✕ Abort' })).toBeInTheDocument();
  });

  it('says when a stop is not taken, and the batch goes on', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    route('POST /api/queue/stop', json({ detail: 'boom' }, 500));
    const { stream, clock, user } = await startFromPanel();
    await stream.send({ type: 'start', id: 'movie-1', label: 'Heat' });
    clock.mockReturnValue(5_000);
    await user.click(panel().getByRole('button', { name: '✕ Abort' }));
    expect(await panel().findByText('The stop was not taken: POST /queue/stop failed: 500 (boom)')).toBeInTheDocument();
    expect(panel().queryByText('Stopping…')).toBeNull();
    expect(panel().getByRole('button', { name: '✕ Abort' })).not.toHaveAttribute('aria-disabled');
    await stream.send({ type: 'done', id: 'movie-1' });
    expect(entry('Heat').getByText('Done')).toBeInTheDocument();
    await backend.finish(stream);
  });

  it('keeps "Clear all" and the entries\' "✕" from removing anything while a batch runs', async () => {
    const { stream } = await startFromPanel();
    expect(panel().getByRole('button', { name: 'Clear all' })).toBeDisabled();
    expect(panel().getByRole('button', { name: 'Remove Heat' })).toBeDisabled();
    expect(panel().getByRole('button', { name: 'Remove Dark season 1' })).toBeDisabled();
    // Entries picked off in the browsers never take the stop control away.
    act(() => useAppStore.getState().clearQueue());
    expect(panel().getByRole('button', { name: '✕ Abort' })).toBeInTheDocument();
    act(() => useAppStore.getState().addMovie(movie(1, 'Heat', 1e9)));
    await backend.finish(stream);
    expect(await panel().findByRole('button', { name: 'Clear all' })).toBeEnabled();
    expect(panel().getByRole('button', { name: 'Remove Heat' })).toBeEnabled();
  });

  it('retries exactly the failed files: the movie, and of the season only its failed episode', async () => {
    useAppStore.getState().addSeason({ ...season, unwatchedOnly: true });
    const { stream, user } = await startFromPanel();
    await backend.finish(stream, { outcomes: { 'movie-2': failed('Disk full'), 'ep-52': failed('Disk full') } });
    const retry = backend.nextStart();
    await user.click(await panel().findByRole('button', { name: 'Retry failed' }));

    // The focus goes to the new batch's progress, never to the red button in Start's place.
    await panel().findByRole('button', { name: '✕ Abort' });
    expect(panel().getByRole('region', { name: 'Batch progress' })).toHaveFocus();
    expect(startBodies()[1].items.map(({ id }) => id)).toEqual(['movie-2', 'ep-52']);
    expect(
      panel()
        .getAllByRole('listitem')
        .map((item) => item.getAttribute('aria-label')),
    ).toEqual(['Ran', 'Dark season 1']);
    expect(panel().queryByRole('region', { name: 'Last batch' })).toBeNull();
    const next = await retry;
    await act(() => next.opened);
    await backend.finish(next);
  });

  it('tells of a long batch on the desktop once, and asks for the permission at the start', async () => {
    const shown: unknown[][] = [];
    const requestPermission = vi.fn(async () => 'granted');
    vi.stubGlobal(
      'Notification',
      class {
        static permission = 'default';
        static requestPermission = requestPermission;
        constructor(...args: unknown[]) {
          shown.push(args);
        }
      },
    );
    const { stream, clock } = await startFromPanel();
    expect(requestPermission).toHaveBeenCalledOnce();
    (Notification as unknown as { permission: string }).permission = 'granted';
    clock.mockReturnValue(31_000);
    const left = { 'movie-2': failed('Disk full'), 'ep-51': notBegun, 'ep-52': notBegun, 'ep-53': notBegun };
    await backend.finish(stream, { state: 'stopped', stopped: 'Stopped on request', outcomes: left });
    await panel().findByRole('region', { name: 'Last batch' });
    // Tagged with the batch, so that the system shows one for all the windows that follow it.
    expect(shown).toEqual([
      ['Wayfold: stopped, 1 copied, 1 failed, 3 not copied', { tag: 'wayfold-batch-7', body: 'Stopped on request' }],
    ]);
  });

  it('lets the page go while a batch runs: the backend carries on without it', async () => {
    const leave = () => {
      const event = new Event('beforeunload', { cancelable: true });
      window.dispatchEvent(event);
      return event.defaultPrevented;
    };
    const { stream } = await startFromPanel();
    expect(leave()).toBe(false);
    await backend.finish(stream);
  });
});

describe('QueuePanel and the batch the backend holds', () => {
  beforeEach(() => {
    unmeasuredDrives();
    useAppStore.getState().addMovie(movie(1, 'Heat', 1e9));
    useAppStore.getState().addMovie(movie(2, 'Ran', 1e9));
    useAppStore.getState().addSeason(season);
    route('POST /api/queue/check', check(0));
  });

  it('shows a batch found running at once, with the file under way, and follows it to its end', async () => {
    const running = items({ 'movie-1': { outcome: 'copied' }, 'movie-2': { outcome: 'copying', copied_bytes: 4e8 } });
    quietBackend({}, batchRecord(running, { seq: 12 }));
    const stream = backend.follow();
    renderPanel(config(MOVIES, TV));

    const overview = await panel().findByRole('region', { name: 'Batch progress' });
    expect(overview).toHaveTextContent('1 of 5 files');
    expect(overview).toHaveTextContent('1.4 GB of 5.0 GB');
    expect(entry('Heat').getByText('Done')).toBeInTheDocument();
    expect(entry('Ran').getByText('Copying')).toBeInTheDocument();
    expect(entry('Ran').getByRole('progressbar')).toHaveAttribute('aria-valuenow', '40');
    expect(panel().getByRole('button', { name: '✕ Abort' })).toBeInTheDocument();
    // A batch another page started: its first moments are long past.
    expect(panel().getByRole('button', { name: 'Stop after this file' })).not.toHaveAttribute('aria-disabled');

    await act(() => stream.opened);
    await stream.send({ type: 'progress', id: 'movie-2', percent: 80 });
    expect(entry('Ran').getByRole('progressbar')).toHaveAttribute('aria-valuenow', '80');
    // An event the page has had already is not applied twice.
    expect(stream.seq).toBe(13);
    await backend.finish(stream, { outcomes: { 'ep-53': failed('Disk full') } });
    const summary = within(await panel().findByRole('region', { name: 'Last batch' }));
    expect(summary.getByText('4 copied · 0 skipped · 1 failed')).toBeInTheDocument();
    // Retried from the selection of now: this page did not start the batch.
    expect(summary.getByRole('button', { name: 'Retry failed' })).toBeInTheDocument();
  });

  it('shows the stop another page asked for before this one came', async () => {
    const running = items({ 'movie-1': { outcome: 'copying', copied_bytes: 1e8 } });
    quietBackend({}, batchRecord(running, { seq: 3, stop_requested: true }));
    backend.follow();
    renderPanel(config(MOVIES, TV));
    expect(await panel().findByText('Stopping…')).toBeInTheDocument();
  });

  // How the first stream fails the page: cut once the page follows it, or answered 410 at once.
  it.each<[string, ((stream: EventStream) => Promise<void>) | 'gone']>([
    ['a stream that breaks off', (stream) => stream.break(new TypeError('network error'))],
    ['a stream that ends before "complete"', (stream) => stream.end()],
    ['a 410 (the events asked for are no longer kept)', 'gone'],
  ])('reads the record again after %s and follows from its number, after a short wait', async (_case, cut) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    quietBackend({}, batchRecord(items({ 'movie-1': { outcome: 'copying', copied_bytes: 1e8 } }), { seq: 3 }));
    if (cut === 'gone') route('GET /api/queue/events?after=3&batch=7', json({ detail: 'gone' }, 410));
    const first = cut === 'gone' ? null : backend.follow();
    renderPanel(config(MOVIES, TV));
    await panel().findByRole('region', { name: 'Batch progress' });
    if (first && cut !== 'gone') {
      await act(() => first.opened);
      await cut(first);
    }
    // Meanwhile the backend went on: the record tells where, and the stream goes on from there.
    backend.set(
      batchRecord(items({ 'movie-1': { outcome: 'copied' }, 'movie-2': { outcome: 'copying' } }), { seq: 6 }),
    );
    const second = backend.follow();
    await act(() => second.opened);
    expect(entry('Heat').getByText('Done')).toBeInTheDocument();
    await second.send({ type: 'done', id: 'movie-2' });
    expect(entry('Ran').getByText('Done')).toBeInTheDocument();
    // One read of the record between the two streams, not a loop of them.
    const reads = paths().filter((path) => path === 'GET /api/queue/batch');
    expect(reads.length).toBeLessThanOrEqual(3);
    expect(paths().at(-1)).toBe('GET /api/queue/events?after=6&batch=7');
    await backend.finish(second);
  });

  it.each<[string, () => Promise<Response>, string]>([
    [
      'does not answer',
      () => Promise.reject(new TypeError('Failed to fetch')),
      'The backend does not answer (Failed to fetch); trying again',
    ],
    [
      'cannot read its batch',
      async () => json({ detail: 'The batch folder cannot be read' }, 500),
      'The batch could not be read (GET /queue/batch failed: 500 (The batch folder cannot be read)); trying again',
    ],
  ])('says when the backend %s, and shows the batch once it can', async (_case, answer, line) => {
    quietBackend();
    route('GET /api/queue/batch', answer);
    renderPanel(config(MOVIES, TV));
    const trouble = await panel().findByText(line);
    expect(trouble.closest('[role="status"]')).toHaveClass('text-danger-text');
    backend.set(batchRecord(items({ 'movie-1': { outcome: 'copying', copied_bytes: 5e8 } }), { seq: 2 }));
    route('GET /api/queue/batch', () => json(backend.record));
    backend.follow();
    expect(await entry('Heat').findByText('Copying')).toBeInTheDocument();
    expect(panel().queryByText(line)).toBeNull();
  });

  it('shows a batch the backend stopped by going away as interrupted, and resumes it', async () => {
    const reason = 'The backend stopped while the batch ran';
    const interrupted = items({
      'movie-1': { outcome: 'copied' },
      'movie-2': { outcome: 'pending', copied_bytes: 2e8 },
    });
    quietBackend(
      {},
      batchRecord(interrupted, { state: 'interrupted', stopped: reason, seq: 5, ended_at: '2027-01-03T15:06:00Z' }),
    );
    route('POST /api/queue/resume', () => {
      backend.set({ ...backend.record, state: 'running', stopped: undefined, ended_at: undefined });
      return json({ id: 7 });
    });
    renderPanel(config(MOVIES, TV));
    const summary = within(await panel().findByRole('region', { name: 'Last batch' }));
    expect(summary.getByText('1 copied · 0 skipped · 0 failed · 4 not copied')).toBeInTheDocument();
    expect(summary.getByText(`Interrupted: ${reason}`)).toHaveClass('text-warning');
    // No file of it stays "Copying", and none is made up as under way.
    expect(panel().queryByText('Copying')).toBeNull();
    expect(entry('Ran').queryByRole('progressbar')).toBeNull();

    const stream = backend.follow();
    await userEvent.click(summary.getByRole('button', { name: 'Resume' }));
    await act(() => stream.opened);
    expect(paths()).toContain('POST /api/queue/resume');
    await panel().findByRole('button', { name: '✕ Abort' });
    expect(panel().getByRole('region', { name: 'Batch progress' })).toHaveFocus();
    expect(panel().queryByRole('region', { name: 'Last batch' })).toBeNull();
    await stream.send({ type: 'start', id: 'movie-2', label: 'Ran' });
    expect(entry('Ran').getByText('Copying')).toBeInTheDocument();
    await backend.finish(stream);
    expect(await panel().findByText('All copies are on the drive')).toBeInTheDocument();
  });

  it('says why a resume was refused', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const left = items({ 'movie-1': { outcome: 'copied' } });
    quietBackend({}, batchRecord(left, { state: 'stopped', stopped: 'Stopped on request', seq: 5 }));
    route('POST /api/queue/resume', json({ detail: 'Nothing is left to copy' }, 409));
    renderPanel(config(MOVIES, TV));
    await userEvent.click(await panel().findByRole('button', { name: 'Resume' }));
    expect(
      await panel().findByText('The batch did not resume: POST /queue/resume failed: 409 (Nothing is left to copy)'),
    ).toBeInTheDocument();
  });

  it('glances at the backend while nothing runs, and reads a batch begun elsewhere whole', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    quietBackend({}, batchRecord(items({ 'movie-1': { outcome: 'copied' } }), { state: 'done', seq: 9 }));
    renderPanel(config(MOVIES, TV));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(panel().getByRole('region', { name: 'Last batch' })).toBeInTheDocument();
    requests.length = 0;
    await act(() => vi.advanceTimersByTimeAsync(3 * IDLE_POLL_MS));
    // A batch lists up to 50,000 items: the looks while nothing changes leave them out.
    expect(paths()).toEqual(Array(3).fill('GET /api/queue/batch?items=false'));

    // The backend goes away meanwhile, and comes back with nothing new.
    route('GET /api/queue/batch?items=false', () => Promise.reject(new TypeError('Failed to fetch')));
    await act(() => vi.advanceTimersByTimeAsync(IDLE_POLL_MS));
    expect(panel().getByText('The backend does not answer (Failed to fetch); trying again')).toBeInTheDocument();
    route('GET /api/queue/batch?items=false', () => json({ ...backend.record, items: [] }));
    await act(() => vi.advanceTimersByTimeAsync(RETRY_MS[1]));
    expect(panel().queryByText(/does not answer/)).toBeNull();
    expect(panel().getByRole('region', { name: 'Last batch' })).toBeInTheDocument();

    requests.length = 0;
    backend.set(batchRecord(items({ 'movie-1': { outcome: 'copying', copied_bytes: 2e8 } }), { id: 8, seq: 2 }));
    backend.follow();
    await act(() => vi.advanceTimersByTimeAsync(IDLE_POLL_MS));
    expect(paths()).toEqual([
      'GET /api/queue/batch?items=false',
      'GET /api/queue/batch',
      'GET /api/queue/events?after=2&batch=8',
    ]);
    expect(entry('Heat').getByRole('progressbar')).toHaveAttribute('aria-valuenow', '20');
  });

  it('says "Safe to remove the drive" only once the backend writes no copy', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    quietBackend({}, batchRecord(items({ 'movie-1': { outcome: 'copied' } }), { state: 'done', seq: 9 }));
    const copying = { id: 'movie-9', label: 'Alien', dest_path: '/mnt/usb/Alien.mkv', copied_bytes: 1, total_bytes: 2 };
    route('GET /api/queue/activity', json({ copying: [copying] }));
    renderPanel(config(MOVIES, TV));
    await act(() => vi.advanceTimersByTimeAsync(0));
    const summary = within(panel().getByRole('region', { name: 'Last batch' }));
    expect(summary.queryByText('Safe to remove the drive')).toBeNull();
    route('GET /api/queue/activity', json({ copying: [] }));
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(summary.getByText('Safe to remove the drive')).toBeInTheDocument();
    const asked = paths().filter((path) => path === 'GET /api/queue/activity').length;
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(paths().filter((path) => path === 'GET /api/queue/activity')).toHaveLength(asked);
  });
});

describe('QueuePanel and the drives', () => {
  beforeEach(() => quietBackend());

  const volumeDisk = (path: string, freeBytes: number, volume: string) =>
    route(
      `GET /api/storage/disk?path=${encodeURIComponent(path)}`,
      json({ totalBytes: 4e12, usedBytes: 0, freeBytes, path, volume }),
    );

  it('starts a movies-only batch beside a small TV drive, and shows what goes to each drive', async () => {
    useAppStore.getState().addMovie(movie(1, 'Heat', 5e9));
    volumeDisk('/mnt/movies', 900e9, '2049');
    volumeDisk('/mnt/tv', 1e9, '2050');
    route('POST /api/queue/check', check(5e9, {}, 0, { '/mnt/movies': 5e9 }));
    renderPanel(config('/mnt/movies', '/mnt/tv'));
    expect(await panel().findByText('5.0 GB selected · 5.0 GB to copy')).toBeInTheDocument();
    expect(await panel().findByText('1.0 GB free')).toHaveClass('text-success-text');
    const stream = await pressStart(userEvent.setup());
    await backend.finish(stream);
  });

  it('names the drive that is short, with the figures of the moment', async () => {
    useAppStore.getState().addMovie(movie(1, 'Heat', 5e9));
    useAppStore.getState().addSeason(season);
    volumeDisk('/mnt/usb/Movies', 900e9, '2049');
    volumeDisk('/mnt/usb/TV', 900e9, '2049');
    route('POST /api/queue/check', check(0));
    renderPanel(config('/mnt/usb/Movies', '/mnt/usb/TV'));
    await panel().findAllByText('900 GB free');
    // Another batch has filled the drive since the panel last looked.
    volumeDisk('/mnt/usb/Movies', 6e9, '2049');
    volumeDisk('/mnt/usb/TV', 6e9, '2049');
    route('POST /api/queue/check', check(8e9, {}, 0, { '/mnt/usb/Movies': 5e9, '/mnt/usb/TV': 3e9 }));
    await userEvent.click(panel().getByRole('button', { name: '⬇ Start Download' }));

    const warning = within(await panel().findByRole('alertdialog', { name: 'Not enough space' }));
    expect(warning.getByText(/^Movies and TV drive:/)).toHaveTextContent(
      'Movies and TV drive: /mnt/usb/Movies, /mnt/usb/TV',
    );
    expect(warning.getByText(/needed but only/).textContent).toBe('8.0 GB needed but only 6.0 GB usable.');
    await userEvent.click(warning.getByRole('button', { name: 'Cancel' }));
  });
});
