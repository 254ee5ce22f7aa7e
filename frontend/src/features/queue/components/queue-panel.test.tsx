import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { DEFAULT_CONFIG } from '@/config/default-config';
import { QueuePanel } from '@/features/queue/components/queue-panel';
import { type SeasonSelection, useAppStore } from '@/stores/app-store';
import { deferred, json, requests, route } from '@/testing/fetch-stub';
import type { EpisodeRecord, MovieRecord } from '@/types/records';
import type { AppConfig } from '@/types/settings';

const movie = (id: number, title: string, size: number): MovieRecord => ({
  id,
  title,
  year: 2000,
  tmdbId: id,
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
  ...DEFAULT_CONFIG,
  storage: { ...DEFAULT_CONFIG.storage, movies_path: moviesPath, tv_path: tvPath },
});

const disk = (path: string, freeBytes: number) =>
  route(
    `GET /api/storage/disk?path=${encodeURIComponent(path)}`,
    json({ totalBytes: 4e12, usedBytes: 0, freeBytes, path }),
  );

const check = (needed: number, itemExists: Record<string, boolean> = {}, skipped = 0) =>
  json({ needed_bytes: needed, skipped_bytes: 0, skipped_count: skipped, item_exists: itemExists });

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
  };
}

const panel = () => within(screen.getByRole('region', { name: '📋 Download Queue' }));
const entry = (name: string) => within(panel().getByRole('listitem', { name }));

describe('QueuePanel', () => {
  // No warnings unless a case says otherwise.
  beforeEach(() => route('POST /api/queue/preflight', json({ file_systems: {}, warnings: {} })));

  it('shows the queue with its on-disk marks, the drives and the total', async () => {
    useAppStore.getState().addMovie(movie(1, 'Heat', 3e9));
    useAppStore.getState().addSeason(season);
    disk('C:\\Movies', 30e9);
    disk('E:\\TV\\', 500e9);
    route('POST /api/queue/check', check(0, { 'movie-1': true, 'ep-51': true, 'ep-53': true }));
    render(<QueuePanel config={config('C:\\Movies', 'E:\\TV\\')} />);

    expect(await entry('Heat').findByText('✓ on disk')).toBeInTheDocument();
    expect(entry('Dark season 1').getByText('2/3 on disk')).toBeInTheDocument();
    expect(entry('Dark season 1').getAllByText('✓ on disk')).toHaveLength(2);
    expect(
      panel()
        .getAllByRole('definition')
        .map((figure) => figure.textContent),
    ).toEqual(['1', '1', '6.0 GB']);
    expect(await panel().findByText('-10.0 GB usable')).toHaveClass('text-danger-text');
    expect(await panel().findByText('500.0 GB free')).toHaveClass('text-success-text');
    expect(panel().getByText('E:\\TV\\')).toBeInTheDocument();
    expect(panel().getByText('6.0 GB required')).toBeInTheDocument();
  });

  it('checks again only when a count changes, and an emptied queue shows "Nothing selected"', async () => {
    route('POST /api/queue/check', check(0));
    render(<QueuePanel config={config('')} />);
    expect(panel().getByText('Nothing selected')).toBeInTheDocument();
    expect(requests).toHaveLength(0);

    act(() => useAppStore.getState().addMovie(movie(1, 'Heat', 1e9)));
    act(() => useAppStore.getState().addMovie(movie(1, 'Heat (director’s cut)', 1e9)));
    expect(requests.map(({ path }) => path)).toEqual(['/api/queue/check', '/api/queue/preflight']);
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
    render(<QueuePanel config={config('')} />);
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
    render(<QueuePanel config={config('')} />);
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
    await stream.end();
  });

  it('draws the events per item, movies and episodes, and the overall line', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(0);
    useAppStore.getState().addMovie(movie(1, 'Heat', 2e9));
    useAppStore.getState().addSeason(season);
    route('POST /api/queue/check', check(0));
    const stream = eventStream();
    route('POST /api/queue/start', stream.response);
    render(<QueuePanel config={config('')} />);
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

  it('keeps a running batch when the panel is discarded: a new panel shows it and aborts it', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    useAppStore.getState().addMovie(movie(1, 'Heat', 1e9));
    useAppStore.getState().addMovie(movie(2, 'Ran', 1e9));
    route('POST /api/queue/check', check(0));
    const stream = eventStream();
    route('POST /api/queue/start', stream.response);
    const first = render(<QueuePanel config={config('')} />);
    await userEvent.click(panel().getByRole('button', { name: '⬇ Start Download' }));
    await stream.send({ type: 'progress', id: 'movie-1', percent: 40 });
    first.unmount();

    render(<QueuePanel config={config('')} />);
    expect(entry('Heat').getByRole('progressbar')).toHaveAttribute('aria-valuenow', '40');
    await userEvent.click(panel().getByRole('button', { name: '✕ Abort' }));
    expect(await panel().findByRole('button', { name: '⬇ Start Download' })).toBeInTheDocument();
    expect(requests.find(({ path }) => path === '/api/queue/start')!.signal!.aborted).toBe(true);
    expect(errors).toHaveBeenCalledWith('Download failed', expect.anything());
    expect(entry('Heat').getByText('Copying')).toBeInTheDocument();
    expect(entry('Ran').queryByRole('progressbar')).toBeNull();
  });

  it.each([
    ['Cancel', 0],
    ['Download anyway', 1],
  ])('warns when the batch does not fit either drive; "%s"', async (button, starts) => {
    useAppStore.getState().addMovie(movie(1, 'Heat', 1e9));
    disk('/mnt/movies', 900e9);
    disk('/mnt/tv', 2e9);
    route('POST /api/queue/check', check(0));
    render(<QueuePanel config={config('/mnt/movies', '/mnt/tv')} />);
    await panel().findByText('2.0 GB free');
    route('POST /api/queue/check', check(3e9, {}, 2));
    const stream = eventStream();
    route('POST /api/queue/start', stream.response);
    await userEvent.click(panel().getByRole('button', { name: '⬇ Start Download' }));

    const warning = within(await panel().findByRole('alertdialog', { name: 'Not enough space' }));
    expect(warning.getByText(/needed but only/).textContent).toBe('3.0 GB needed but only 2.0 GB usable.');
    expect(warning.getByText('2 files will be skipped (already on disk).')).toBeInTheDocument();
    act(() => useAppStore.getState().clearQueue());
    await userEvent.click(warning.getByRole('button', { name: button }));
    expect(panel().queryByRole('alertdialog')).toBeNull();
    const started = requests.filter(({ path }) => path === '/api/queue/start');
    expect(started).toHaveLength(starts);
    if (starts) expect(JSON.parse(started[0].body!).items.map(({ id }: { id: string }) => id)).toEqual(['movie-1']);
    await stream.end();
  });

  it('starts anyway when the space check fails', async () => {
    const warnings = vi.spyOn(console, 'warn').mockImplementation(() => {});
    useAppStore.getState().addMovie(movie(1, 'Heat', 1e9));
    route('POST /api/queue/check', check(0));
    render(<QueuePanel config={config('')} />);
    route('POST /api/queue/check', json({ detail: 'boom' }, 500));
    const stream = eventStream();
    route('POST /api/queue/start', stream.response);
    await userEvent.click(panel().getByRole('button', { name: '⬇ Start Download' }));
    await panel().findByRole('button', { name: '✕ Abort' });
    expect(warnings).toHaveBeenCalledWith(
      'Space check failed, proceeding anyway',
      expect.objectContaining({ message: 'POST /queue/check failed: 500' }),
    );
    await stream.end();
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
    await stream.end();
  });

  it('carries the subtitle and verify options and shows the verify phase apart from the copy', async () => {
    useAppStore.getState().addMovie(movie(1, 'Heat', 1e9));
    route('POST /api/queue/check', check(0));
    const stream = eventStream();
    route('POST /api/queue/start', stream.response);
    const storage = { ...DEFAULT_CONFIG.storage, copy_subtitles: true, verify_copies: true };
    render(<QueuePanel config={{ ...DEFAULT_CONFIG, storage }} />);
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
    await stream.end();
  });

  it('counts the episodes an unwatched-only season will copy, not the whole season', async () => {
    useAppStore.getState().setWatched({ movies: [], episodes: [[500, 1, 1]] });
    useAppStore.getState().addSeason({ ...season, unwatchedOnly: true });
    route('POST /api/queue/check', check(0));
    const { unmount } = render(<QueuePanel config={config('')} />);
    expect(entry('Dark season 1').getByText('2 eps')).toBeInTheDocument();
    unmount();

    useAppStore.getState().addSeason({ ...season, unwatchedOnly: false });
    render(<QueuePanel config={config('')} />);
    expect(entry('Dark season 1').getByText('3 eps')).toBeInTheDocument();
  });
});
