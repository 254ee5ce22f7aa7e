import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { DEFAULT_SETTINGS } from '@/config/default-settings.gen';
import { QueuePanel } from '@/features/queue/components/queue-panel';
import { type SeasonSelection, useAppStore } from '@/stores/app-store';
import { deferred, json, requests, route } from '@/testing/fetch-stub';
import type { EpisodeRecord, MovieRecord, QueueCheckResponse } from '@/types/api';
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
    ...found,
  } satisfies QueueCheckResponse);

// A copy stream that the test feeds line by line; aborting the request breaks it off, as fetch does.
function eventStream() {
  let controller!: ReadableStreamDefaultController<Uint8Array>;
  const body = new ReadableStream<Uint8Array>({ start: (c) => void (controller = c) });
  const encoder = new TextEncoder();
  return {
    response: () => {
      const signal = requests.at(-1)!.signal!;
      signal.addEventListener('abort', () => controller.error(signal.reason));
      return new Response(body, { headers: { 'Content-Type': 'text/event-stream; charset=utf-8' } });
    },
    send: (event: object) => act(async () => controller.enqueue(encoder.encode(`data: ${JSON.stringify(event)}\n\n`))),
    end: () => act(async () => controller.close()),
    // The connection lost mid-stream.
    break: (error: Error) => act(async () => controller.error(error)),
    // The batch's closing event, then the end of the stream.
    finish: async (stopped?: string) => {
      await act(async () =>
        controller.enqueue(encoder.encode(`data: ${JSON.stringify({ type: 'complete', stopped })}\n\n`)),
      );
      await act(async () => controller.close());
    },
  };
}

// Folders set, so that the start is not held back; drives without figures unless a case gives some.
const MOVIES = '/mnt/movies';
const TV = '/mnt/tv';

const unmeasuredDrives = () => {
  for (const path of [MOVIES, TV]) route(`GET /api/storage/disk?path=${encodeURIComponent(path)}`, json({}, 404));
};

const panel = () => within(screen.getByRole('region', { name: '📋 Download Queue' }));
const entry = (name: string) => within(panel().getByRole('listitem', { name }));

describe('QueuePanel', () => {
  // No warnings and no copies in flight unless a case says otherwise.
  beforeEach(() => {
    route('POST /api/queue/preflight', json({ file_systems: {}, warnings: {} }));
    route('GET /api/queue/activity', json({ copying: [] }));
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
    render(<QueuePanel config={config('C:\\Movies', 'E:\\TV\\')} />);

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
          item_bytes: { 'movie-1': 3e6, 'movie-2': 0, 'ep-51': 2e6, 'ep-52': 2e6, 'ep-53': 0 },
          missing_sources: { 'movie-2': '/data/Ran/Ran.mkv', 'ep-53': '/tv/Dark/Season 1/e3.mkv' },
          subtitle_count: { 'movie-1': 2, 'ep-51': 1, 'ep-52': 1 },
        },
      ),
    );
    const stream = eventStream();
    route('POST /api/queue/start', stream.response);
    render(<QueuePanel config={config(MOVIES, TV)} />);

    expect(await entry('Ran').findByText('The file is not there: /data/Ran/Ran.mkv')).toHaveClass('text-danger-text');
    expect(entry('Heat').getByText('3.0 MB · 2 subtitles')).toBeInTheDocument();
    expect(
      entry('Dark season 1').getByText('E03: The file is not there: /tv/Dark/Season 1/e3.mkv'),
    ).toBeInTheDocument();
    expect(entry('Dark season 1').getByText('2 subtitles go along')).toBeInTheDocument();
    expect(panel().getByText(/selected · 7\.0 MB to copy/)).toHaveTextContent(
      '7.0 MB selected · 7.0 MB to copy · 2 files not there',
    );

    await userEvent.click(panel().getByRole('button', { name: '⬇ Start Download' }));
    await stream.send({ type: 'start', id: 'movie-1', label: 'Heat' });
    // The total is what the check found to copy, not the servers' 10 GB.
    expect(panel().getByRole('region', { name: 'Batch progress' })).toHaveTextContent('0 B of 7.0 MB');
    await stream.finish();
  });

  it('holds the start back, saying why, while a folder the queue needs is not set', async () => {
    useAppStore.getState().addMovie(movie(1, 'Heat', 1e9));
    useAppStore.getState().addSeason(season);
    route('POST /api/queue/check', check(0));
    render(<QueuePanel config={config(MOVIES, '')} />);
    const start = panel().getByRole('button', { name: '⬇ Start Download' });
    expect(start).toHaveAttribute('aria-disabled', 'true');
    expect(start).toHaveAccessibleDescription('Set the TV folder in Settings before the start');
    await userEvent.click(start);
    expect(requests.map(({ path }) => path)).not.toContain('/api/queue/start');
  });

  it('checks again when a count or the settings change, and an emptied queue shows "Nothing selected"', async () => {
    route('POST /api/queue/check', check(0));
    const { rerender } = render(<QueuePanel config={config('')} />);
    expect(panel().getByText('Nothing selected')).toBeInTheDocument();
    expect(requests.map(({ path }) => path)).toEqual(['/api/queue/activity']);
    requests.length = 0;

    act(() => useAppStore.getState().addMovie(movie(1, 'Heat', 1e9)));
    act(() => useAppStore.getState().addMovie(movie(1, 'Heat (director’s cut)', 1e9)));
    expect(requests.map(({ path }) => path)).toEqual(['/api/queue/check', '/api/queue/preflight']);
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
    render(<QueuePanel config={config(MOVIES, TV)} />);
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
    render(<QueuePanel config={config(MOVIES, TV)} />);
    const answer = deferred();
    route('POST /api/queue/check', () => answer.promise);
    const stream = eventStream();
    route('POST /api/queue/start', stream.response);
    const user = userEvent.setup();

    await user.click(panel().getByRole('button', { name: '⬇ Start Download' }));
    await user.click(panel().getByRole('button', { name: '⬇ Start Download' }));
    answer.resolve(check(1e9));
    await panel().findByRole('button', { name: '✕ Abort' });
    expect(requests.filter(({ path }) => path === '/api/queue/check')).toHaveLength(2);
    expect(requests.filter(({ path }) => path === '/api/queue/start')).toHaveLength(1);
    await stream.finish();
  });

  it('draws the events per item, movies and episodes, and the overall line', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(0);
    useAppStore.getState().addMovie(movie(1, 'Heat', 2e9));
    useAppStore.getState().addSeason(season);
    route('POST /api/queue/check', check(0));
    const stream = eventStream();
    route('POST /api/queue/start', stream.response);
    render(<QueuePanel config={config(MOVIES, TV)} />);
    await userEvent.click(panel().getByRole('button', { name: '⬇ Start Download' }));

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
    await stream.send({ type: 'complete' });
    await stream.end();
    expect(await panel().findByRole('button', { name: '⬇ Start Download' })).toBeInTheDocument();
    expect(entry('Heat').getByText('Done')).toBeInTheDocument();
  });

  it('keeps a running batch when the panel is discarded: a new panel shows it and stops it', async () => {
    const clock = vi.spyOn(Date, 'now').mockReturnValue(0);
    useAppStore.getState().addMovie(movie(1, 'Heat', 1e9));
    useAppStore.getState().addMovie(movie(2, 'Ran', 1e9));
    route('POST /api/queue/check', check(0));
    const stream = eventStream();
    route('POST /api/queue/start', stream.response);
    route('POST /api/queue/stop', json({ stopping: true }));
    const first = render(<QueuePanel config={config(MOVIES, TV)} />);
    await userEvent.click(panel().getByRole('button', { name: '⬇ Start Download' }));
    await stream.send({ type: 'start', id: 'movie-1', label: 'Heat' });
    await stream.send({ type: 'progress', id: 'movie-1', percent: 40 });
    first.unmount();

    // Abort's first moments count from the batch's start, not from the new panel's.
    clock.mockReturnValue(10_000);
    render(<QueuePanel config={config(MOVIES, TV)} />);
    expect(entry('Heat').getByRole('progressbar')).toHaveAttribute('aria-valuenow', '40');
    await userEvent.click(panel().getByRole('button', { name: '✕ Abort' }));
    const stop = requests.find(({ path }) => path === '/api/queue/stop')!;
    expect(JSON.parse(stop.body!)).toEqual({ when: 'now' });
    // The page goes on reading: the backend tells how the file under way ended.
    expect(requests.find(({ path }) => path === '/api/queue/start')!.signal!.aborted).toBe(false);
    expect(panel().getByText('Stopping…')).toBeInTheDocument();
    await stream.send({ type: 'error', id: 'movie-1', message: 'Stopped: the unfinished copy was removed' });
    await stream.finish('Stopped on request');

    expect(await panel().findByRole('button', { name: '⬇ Start Download' })).toBeInTheDocument();
    expect(entry('Heat').getByText('Stopped')).toBeInTheDocument();
    expect(entry('Heat').getByText('Stopped: the unfinished copy was removed')).toBeInTheDocument();
    expect(entry('Ran').queryByRole('progressbar')).toBeNull();
    const summary = panel().getByRole('region', { name: 'Last batch' });
    expect(summary).toHaveTextContent('0 copied · 0 skipped · 0 failed · 2 not copied');
    expect(within(summary).getByText('Stopped on request')).toBeInTheDocument();
    expect(await within(summary).findByText('Safe to remove the drive')).toBeInTheDocument();
    expect(within(summary).queryByRole('button', { name: 'Retry failed' })).toBeNull();
  });

  it.each([
    ['Cancel', 0],
    ['Download anyway', 1],
  ])('warns when the batch does not fit the drive it goes to; "%s"', async (button, starts) => {
    useAppStore.getState().addSeason(season);
    disk('/mnt/movies', 900e9);
    disk('/mnt/tv', 2e9);
    route('POST /api/queue/check', check(0));
    render(<QueuePanel config={config('/mnt/movies', '/mnt/tv')} />);
    await panel().findByText('2.0 GB free');
    route('POST /api/queue/check', check(3e9, {}, 2, { '/mnt/tv': 3e9 }));
    const stream = eventStream();
    route('POST /api/queue/start', stream.response);
    await userEvent.click(panel().getByRole('button', { name: '⬇ Start Download' }));

    const warning = within(await panel().findByRole('alertdialog', { name: 'Not enough space' }));
    expect(warning.getByText(/^TV drive:/)).toHaveTextContent('TV drive: /mnt/tv');
    expect(warning.getByText(/needed but only/).textContent).toBe('3.0 GB needed but only 2.0 GB usable.');
    expect(warning.getByText('2 files will be skipped (already on disk).')).toBeInTheDocument();
    act(() => useAppStore.getState().clearQueue());
    await userEvent.click(warning.getByRole('button', { name: button }));
    expect(panel().queryByRole('alertdialog')).toBeNull();
    const started = requests.filter(({ path }) => path === '/api/queue/start');
    expect(started).toHaveLength(starts);
    if (starts)
      expect(JSON.parse(started[0].body!).items.map(({ id }: { id: string }) => id)).toEqual([
        'ep-51',
        'ep-52',
        'ep-53',
      ]);
    if (starts) await stream.finish();
  });

  it('starts anyway when the space check fails', async () => {
    const warnings = vi.spyOn(console, 'warn').mockImplementation(() => {});
    useAppStore.getState().addMovie(movie(1, 'Heat', 1e9));
    route('POST /api/queue/check', check(0));
    render(<QueuePanel config={config(MOVIES, TV)} />);
    route('POST /api/queue/check', json({ detail: 'boom' }, 500));
    const stream = eventStream();
    route('POST /api/queue/start', stream.response);
    await userEvent.click(panel().getByRole('button', { name: '⬇ Start Download' }));
    await panel().findByRole('button', { name: '✕ Abort' });
    expect(warnings).toHaveBeenCalledWith(
      'Space check failed, proceeding anyway',
      expect.objectContaining({ message: 'POST /queue/check failed: 500' }),
    );
    await stream.finish();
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
    const stream = eventStream();
    route('POST /api/queue/start', stream.response);
    disk('/mnt/usb', 500e9);
    render(<QueuePanel config={config('/mnt/usb', '/mnt/usb')} />);

    const heatNotes = within(await entry('Heat').findByRole('list', { name: 'Pre-flight warnings' }));
    expect(heatNotes.getByText(/FAT32 volume cannot hold/)).toBeInTheDocument();
    expect(entry('Dark season 1').getByRole('list', { name: 'Pre-flight warnings' }).textContent).toBe(
      "⚠ E02: Name 'Dark: Part 2.mkv' has characters FAT32 refuses: ':'",
    );
    const sent = JSON.parse(requests.find(({ path }) => path === '/api/queue/preflight')!.body!);
    expect(sent.items.map(({ id }: { id: string }) => id)).toEqual(['movie-1', 'ep-51', 'ep-52', 'ep-53']);

    await userEvent.click(panel().getByRole('button', { name: '⬇ Start Download' }));
    await panel().findByRole('button', { name: '✕ Abort' });
    await stream.send({ type: 'start', id: 'movie-1', label: 'Heat' });
    // Once the item is under way its progress replaces the warning.
    expect(entry('Heat').queryByRole('list', { name: 'Pre-flight warnings' })).toBeNull();
    await stream.finish();
  });

  it('carries the subtitle and verify options and shows the verify phase apart from the copy', async () => {
    useAppStore.getState().addMovie(movie(1, 'Heat', 1e9));
    route('POST /api/queue/check', check(0));
    const stream = eventStream();
    route('POST /api/queue/start', stream.response);
    const storage = { ...config(MOVIES, TV).storage, copy_subtitles: true, verify_copies: true };
    render(<QueuePanel config={{ ...DEFAULT_SETTINGS, storage }} />);
    await userEvent.click(panel().getByRole('button', { name: '⬇ Start Download' }));
    await panel().findByRole('button', { name: '✕ Abort' });
    const sent = JSON.parse(requests.find(({ path }) => path === '/api/queue/start')!.body!);
    expect(sent).toMatchObject({ copy_subtitles: true, verify_copies: true });

    await stream.send({ type: 'start', id: 'movie-1', label: 'Heat' });
    await stream.send({ type: 'progress', id: 'movie-1', percent: 100 });
    expect(entry('Heat').getByText('Copying')).toBeInTheDocument();
    await stream.send({ type: 'verify', id: 'movie-1' });
    expect(entry('Heat').getByText('Verifying')).toBeInTheDocument();
    expect(entry('Heat').getByRole('progressbar').firstElementChild).toHaveClass('bg-warning');
    await stream.send({ type: 'done', id: 'movie-1' });
    expect(entry('Heat').getByText('Done')).toBeInTheDocument();
    await stream.finish();
  });

  it('counts the episodes an unwatched-only season will copy, not the whole season', async () => {
    useAppStore.getState().setWatched({ movies: [], episodes: [[500, 1, 1]] });
    useAppStore.getState().addSeason({ ...season, unwatchedOnly: true });
    route('POST /api/queue/check', check(0));
    const { unmount } = render(<QueuePanel config={config(MOVIES, TV)} />);
    // Its size too, and the "selected" figure: the watched episode is not taken.
    expect(entry('Dark season 1').getByText('2 eps · 2.0 GB')).toBeInTheDocument();
    expect(panel().getByText('2.0 GB selected')).toBeInTheDocument();
    unmount();

    useAppStore.getState().addSeason({ ...season, unwatchedOnly: false });
    render(<QueuePanel config={config(MOVIES, TV)} />);
    expect(entry('Dark season 1').getByText('3 eps · 3.0 GB')).toBeInTheDocument();
  });
});

// Starts a batch of the queue from a fresh panel and hands back its stream and the clock.
async function startBatch(storage = config(MOVIES, TV)) {
  const clock = vi.spyOn(Date, 'now').mockReturnValue(1_000);
  route('POST /api/queue/check', check(0));
  const stream = eventStream();
  route('POST /api/queue/start', stream.response);
  render(<QueuePanel config={storage} />);
  const user = userEvent.setup();
  await user.click(panel().getByRole('button', { name: '⬇ Start Download' }));
  await panel().findByRole('button', { name: '✕ Abort' });
  return { stream, clock, user };
}

const paths = () => requests.map(({ method, path }) => `${method} ${path}`);

describe('QueuePanel at the end of a batch', () => {
  beforeEach(() => {
    route('POST /api/queue/preflight', json({ file_systems: {}, warnings: {} }));
    route('GET /api/queue/activity', json({ copying: [] }));
    unmeasuredDrives();
    useAppStore.getState().addMovie(movie(1, 'Heat', 1e9));
    useAppStore.getState().addMovie(movie(2, 'Ran', 1e9));
    useAppStore.getState().addSeason(season);
  });

  it('sums up a run-through, failures first, then fetches the drives and the marks again', async () => {
    disk('/mnt/movies', 900e9);
    disk('/mnt/tv', 900e9);
    const { stream } = await startBatch(config('/mnt/movies', '/mnt/tv'));
    await stream.send({ type: 'start', id: 'movie-1', label: 'Heat' });
    await stream.send({ type: 'done', id: 'movie-1' });
    await stream.send({ type: 'error', id: 'movie-2', message: 'Source file not found: /data/Ran/Ran.mkv' });
    await stream.send({ type: 'skipped', id: 'ep-51' });
    await stream.send({ type: 'error', id: 'ep-52', message: 'Permission denied' });
    await stream.send({ type: 'done', id: 'ep-53' });
    requests.length = 0;
    await stream.finish();

    const summary = within(await panel().findByRole('region', { name: 'Last batch' }));
    expect(summary.getByText('2 copied · 1 skipped · 2 failed')).toBeInTheDocument();
    expect(summary.getAllByRole('listitem').map((line) => line.textContent)).toEqual([
      'Ran: Source file not found: /data/Ran/Ran.mkv',
      'Dark S01E02: Permission denied',
    ]);
    // Two files failed: the line does not say that all are on the drive.
    expect(summary.getByText('The batch ran to its end; 2 files not copied')).toBeInTheDocument();
    expect(await summary.findByText('Safe to remove the drive')).toBeInTheDocument();
    expect(paths()).toEqual(
      expect.arrayContaining([
        'GET /api/storage/disk?path=%2Fmnt%2Fmovies',
        'GET /api/storage/disk?path=%2Fmnt%2Ftv',
        'POST /api/queue/check',
        'GET /api/queue/activity',
      ]),
    );
    expect(useAppStore.getState().driveRevision).toBe(1);
  });

  it("lets the summary be dismissed, with the batch's progress, and drops it at the next start", async () => {
    const { stream, user } = await startBatch();
    await stream.send({ type: 'start', id: 'movie-1', label: 'Heat' });
    await stream.send({ type: 'done', id: 'movie-1' });
    await stream.finish();
    await panel().findByRole('region', { name: 'Last batch' });
    await user.click(panel().getByRole('button', { name: "Dismiss the last batch's summary" }));
    expect(panel().queryByRole('region', { name: 'Last batch' })).toBeNull();
    expect(panel().queryByRole('region', { name: 'Batch progress' })).toBeNull();
    expect(screen.getByRole('region', { name: '📋 Download Queue' })).toHaveFocus();
    // Nothing of it is kept for the next visit.
    expect(useAppStore.getState().batch.items).toEqual([]);

    const next = eventStream();
    route('POST /api/queue/start', next.response);
    await user.click(panel().getByRole('button', { name: '⬇ Start Download' }));
    await panel().findByRole('button', { name: '✕ Abort' });
    expect(panel().queryByRole('region', { name: 'Last batch' })).toBeNull();
    // The focus is on the new batch's progress, where a second Enter does nothing.
    expect(panel().getByRole('region', { name: 'Batch progress' })).toHaveFocus();
    await next.finish();
  });

  it('ignores Abort in its first 600 ms, so that a double-click on Start goes on copying', async () => {
    route('POST /api/queue/stop', json({ stopping: true }));
    const { stream, clock, user } = await startBatch();
    clock.mockReturnValue(1_300);
    await user.click(panel().getByRole('button', { name: '✕ Abort' }));
    expect(paths()).not.toContain('POST /api/queue/stop');
    clock.mockReturnValue(1_600);
    await user.click(panel().getByRole('button', { name: '✕ Abort' }));
    expect(paths()).toContain('POST /api/queue/stop');
    await stream.finish('Stopped on request');
  });

  it('stops after the file under way on request; the button takes presses once a file is under way', async () => {
    route('POST /api/queue/stop', json({ stopping: true }));
    const { stream, clock, user } = await startBatch();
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
    await stream.send({ type: 'done', id: 'movie-1' });
    await stream.finish('Stopped on request');
    expect(stopAfter()).toBeNull();
    expect(panel().getByRole('button', { name: '⬇ Start Download' })).toHaveFocus();

    expect(entry('Heat').getByText('Done')).toBeInTheDocument();
    const summary = panel().getByRole('region', { name: 'Last batch' });
    expect(summary).toHaveTextContent('1 copied · 0 skipped · 0 failed · 4 not copied');
    expect(within(summary).getByText('Stopped on request')).toBeInTheDocument();
  });

  it('shows the reason of a drive that went away, on the file and in the summary', async () => {
    const { stream } = await startBatch();
    const gone = 'The drive that held /mnt/usb is no longer there';
    await stream.send({ type: 'start', id: 'movie-1', label: 'Heat' });
    await stream.send({ type: 'error', id: 'movie-1', message: gone });
    await stream.finish(gone);
    expect(entry('Heat').getByText('Error')).toBeInTheDocument();
    expect(entry('Heat').getByText(gone)).toBeInTheDocument();
    const summary = within(panel().getByRole('region', { name: 'Last batch' }));
    expect(summary.getByText(`Stopped: ${gone}`)).toBeInTheDocument();
    expect(summary.getByRole('listitem')).toHaveTextContent(`Heat: ${gone}`);
  });

  it.each<[string, (stream: ReturnType<typeof eventStream>) => Promise<void>, string]>([
    ['a stream that breaks off', (stream) => stream.break(new TypeError('network error')), 'network error'],
    [
      'a stream that ends without its closing event',
      (stream) => stream.end(),
      'the connection closed before the batch was complete',
    ],
  ])('says so in red after %s, and no file stays "Copying"', async (_case, cut, error) => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { stream } = await startBatch();
    await stream.send({ type: 'start', id: 'movie-1', label: 'Heat' });
    await stream.send({ type: 'progress', id: 'movie-1', percent: 37 });
    await cut(stream);

    const line = await panel().findByText(`The copy stopped unexpectedly: ${error}`);
    expect(line).toHaveClass('text-danger-text');
    expect(entry('Heat').queryByText('Copying')).toBeNull();
    expect(entry('Heat').getByText('Interrupted')).toBeInTheDocument();
    expect(entry('Heat').getByRole('progressbar')).toHaveAttribute('aria-valuenow', '37');
    expect(errors).toHaveBeenCalledWith('Download failed', expect.anything());
  });

  it("shows the backend's reason when it refuses the batch", async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    route('POST /api/queue/check', check(0));
    route('POST /api/queue/start', json({ detail: 'A copy is already running' }, 409));
    render(<QueuePanel config={config(MOVIES, TV)} />);
    await userEvent.click(panel().getByRole('button', { name: '⬇ Start Download' }));
    expect(
      await panel().findByText(
        'The copy stopped unexpectedly: POST /queue/start failed: 409 (A copy is already running)',
      ),
    ).toBeInTheDocument();
  });

  it('stops following the stream when the stop cannot be asked for', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    route('POST /api/queue/stop', json({ detail: 'boom' }, 500));
    const { stream, clock, user } = await startBatch();
    await stream.send({ type: 'start', id: 'movie-1', label: 'Heat' });
    clock.mockReturnValue(5_000);
    await user.click(panel().getByRole('button', { name: '✕ Abort' }));
    expect(
      await panel().findByText(
        'The copy stopped unexpectedly: the stop request failed (POST /queue/stop failed: 500 (boom)), so the page stopped following the copy',
      ),
    ).toBeInTheDocument();
    expect(requests.find(({ path }) => path === '/api/queue/start')!.signal!.aborted).toBe(true);
    expect(entry('Heat').getByText('Interrupted')).toBeInTheDocument();
  });

  it('keeps "Clear all" and the entries\' "✕" from removing anything while a batch runs', async () => {
    const { stream } = await startBatch();
    expect(panel().getByRole('button', { name: 'Clear all' })).toBeDisabled();
    expect(panel().getByRole('button', { name: 'Remove Heat' })).toBeDisabled();
    expect(panel().getByRole('button', { name: 'Remove Dark season 1' })).toBeDisabled();
    // Entries picked off in the browsers never take the stop control away.
    act(() => useAppStore.getState().clearQueue());
    expect(panel().getByRole('button', { name: '✕ Abort' })).toBeInTheDocument();
    act(() => useAppStore.getState().addMovie(movie(1, 'Heat', 1e9)));
    await stream.finish();
    expect(await panel().findByRole('button', { name: 'Clear all' })).toBeEnabled();
    expect(panel().getByRole('button', { name: 'Remove Heat' })).toBeEnabled();
  });

  it('retries exactly the failed files: the movie, and of the season only its failed episode', async () => {
    useAppStore.getState().addSeason({ ...season, unwatchedOnly: true });
    const { stream, user } = await startBatch();
    await stream.send({ type: 'done', id: 'movie-1' });
    await stream.send({ type: 'error', id: 'movie-2', message: 'Disk full' });
    await stream.send({ type: 'done', id: 'ep-51' });
    await stream.send({ type: 'error', id: 'ep-52', message: 'Disk full' });
    await stream.finish();
    const retry = eventStream();
    route('POST /api/queue/start', retry.response);
    await user.click(await panel().findByRole('button', { name: 'Retry failed' }));

    // The focus goes to the new batch's progress, never to the red button in Start's place.
    await panel().findByRole('button', { name: '✕ Abort' });
    expect(panel().getByRole('region', { name: 'Batch progress' })).toHaveFocus();
    const started = requests.filter(({ path }) => path === '/api/queue/start');
    expect(JSON.parse(started[1].body!).items.map(({ id }: { id: string }) => id)).toEqual(['movie-2', 'ep-52']);
    expect(
      panel()
        .getAllByRole('listitem')
        .map((item) => item.getAttribute('aria-label')),
    ).toEqual(['Ran', 'Dark season 1']);
    expect(panel().queryByRole('region', { name: 'Last batch' })).toBeNull();
    await retry.finish();
  });

  it('tells of a long batch on the desktop, and asks for the permission at the start', async () => {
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
    const { stream, clock } = await startBatch();
    expect(requestPermission).toHaveBeenCalledOnce();
    (Notification as unknown as { permission: string }).permission = 'granted';
    await stream.send({ type: 'done', id: 'movie-1' });
    await stream.send({ type: 'error', id: 'movie-2', message: 'Disk full' });
    clock.mockReturnValue(31_000);
    await stream.finish('Stopped on request');
    await panel().findByRole('region', { name: 'Last batch' });
    expect(shown).toEqual([['Wayfold: stopped, 1 copied, 1 failed, 3 not copied', { body: 'Stopped on request' }]]);
  });

  it('asks before the page is left while a batch runs', async () => {
    const leave = () => {
      const event = new Event('beforeunload', { cancelable: true });
      window.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(leave()).toBe(false);
    const { stream } = await startBatch();
    expect(leave()).toBe(true);
    await stream.finish();
    await panel().findByRole('region', { name: 'Last batch' });
    expect(leave()).toBe(false);
  });
});

describe('QueuePanel and the drives', () => {
  beforeEach(() => {
    route('POST /api/queue/preflight', json({ file_systems: {}, warnings: {} }));
    route('GET /api/queue/activity', json({ copying: [] }));
  });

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
    const stream = eventStream();
    route('POST /api/queue/start', stream.response);
    render(<QueuePanel config={config('/mnt/movies', '/mnt/tv')} />);
    expect(await panel().findByText('5.0 GB selected · 5.0 GB to copy')).toBeInTheDocument();
    expect(await panel().findByText('1.0 GB free')).toHaveClass('text-success-text');
    await userEvent.click(panel().getByRole('button', { name: '⬇ Start Download' }));
    expect(await panel().findByRole('button', { name: '✕ Abort' })).toBeInTheDocument();
    await stream.finish();
  });

  it('names the drive that is short, with the figures of the moment', async () => {
    useAppStore.getState().addMovie(movie(1, 'Heat', 5e9));
    useAppStore.getState().addSeason(season);
    volumeDisk('/mnt/usb/Movies', 900e9, '2049');
    volumeDisk('/mnt/usb/TV', 900e9, '2049');
    route('POST /api/queue/check', check(0));
    render(<QueuePanel config={config('/mnt/usb/Movies', '/mnt/usb/TV')} />);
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

describe('QueuePanel with copies still in flight', () => {
  it('shows "Finishing <label>…" until the backend has none left, and holds Start meanwhile', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    useAppStore.getState().addMovie(movie(1, 'Heat', 1e9));
    route('POST /api/queue/check', check(0));
    route('POST /api/queue/preflight', json({ file_systems: {}, warnings: {} }));
    const copying = {
      id: 'movie-9',
      label: 'Alien',
      dest_path: '/mnt/usb/Alien/Alien.mkv',
      copied_bytes: 1,
      total_bytes: 2,
    };
    route('GET /api/queue/activity', json({ copying: [copying] }));
    unmeasuredDrives();
    render(<QueuePanel config={config(MOVIES, TV)} />);
    await act(async () => {});

    const inFlight = within(panel().getByRole('list', { name: 'Copies in flight' }));
    expect(inFlight.getByText('Finishing Alien…')).toBeInTheDocument();
    const start = panel().getByRole('button', { name: '⬇ Start Download' });
    expect(start).toHaveAttribute('aria-disabled', 'true');
    act(() => start.click());
    expect(paths()).not.toContain('POST /api/queue/start');

    route('GET /api/queue/activity', json({ copying: [] }));
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(panel().queryByRole('list', { name: 'Copies in flight' })).toBeNull();
    expect(start).not.toHaveAttribute('aria-disabled');
    expect(paths().filter((path) => path === 'GET /api/queue/activity')).toHaveLength(2);
    // The copy that ended changed the drive.
    expect(useAppStore.getState().driveRevision).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(paths().filter((path) => path === 'GET /api/queue/activity')).toHaveLength(2);
  });
});
