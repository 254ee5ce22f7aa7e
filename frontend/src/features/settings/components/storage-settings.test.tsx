import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { DiskUsageBar } from '@/features/settings/components/disk-usage-bar';
import { StorageSettings } from '@/features/settings/components/storage-settings';
import { renderableForm } from '@/features/settings/testing/settings-form';
import { DEFAULT_SETTINGS } from '@/config/default-settings.gen';
import { deferred, json, requests, route } from '@/testing/fetch-stub';
import type { AppConfig } from '@/types/settings';

const GB = 1e9;
const card = (name: string) => within(screen.getByRole('region', { name }));
const folderInput = () => card('Movies Destination').getByLabelText('Folder Path');
const query = (path: string) => `?path=${encodeURIComponent(path)}`;
const disk = (path: string, freeBytes = 400 * GB) =>
  json({ totalBytes: 1000 * GB, usedBytes: 1000 * GB - freeBytes, freeBytes, path });
const scan = (path: string, names: string[]) =>
  json({
    fileCount: names.length,
    totalBytes: names.length * 1.75 * GB,
    files: names.map((name) => ({ name, path: `${path}/${name}`, relativePath: name, sizeBytes: 1.75 * GB })),
    path,
  });

function stubFolder(path: string, names: string[] = ['Heat (1995).mkv']) {
  route(`GET /api/storage/disk${query(path)}`, disk(path));
  route(`GET /api/storage/scan${query(path)}`, scan(path, names));
}

const folderRequests = () => requests.map(({ method, path }) => `${method} ${path}`);

// Each keystroke is its own change, as a person types.
function typeSlowly(input: HTMLElement, text: string) {
  for (let length = 1; length <= text.length; length++)
    fireEvent.change(input, { target: { value: text.slice(0, length) } });
}

const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

function renderStorage(storage: Partial<AppConfig['storage']> = {}) {
  const form = renderableForm(StorageSettings, {
    ...DEFAULT_SETTINGS,
    storage: { ...DEFAULT_SETTINGS.storage, ...storage },
  });
  render(<form.Harness />);
  return form.held;
}

beforeEach(() => {
  vi.useFakeTimers();
});

describe('destination folders', () => {
  it('ask once typing pauses, for the final path only, and show its drive and files', async () => {
    stubFolder('/media/usb', ['Heat (1995).mkv', 'Alien (1979).mp4']);
    renderStorage();

    typeSlowly(folderInput(), '/media/usb');
    await wait(299);
    expect(requests).toEqual([]);
    await wait(1);

    expect(folderRequests()).toEqual([
      `GET /api/storage/disk${query('/media/usb')}`,
      `GET /api/storage/scan${query('/media/usb')}`,
    ]);
    const movies = card('Movies Destination');
    expect(movies.getByRole('group', { name: 'Drive usage' })).toHaveTextContent(
      '/media/usb: drive400 GB free after queueUsed 600 GBQueue 0 BFree 400 GB',
    );
    expect(movies.getByText('Files').previousSibling).toHaveTextContent('2');
    expect(movies.getByText('Total').previousSibling).toHaveTextContent('3.5 GB');
    expect(movies.getAllByRole('listitem').map((item) => item.textContent)).toEqual([
      'Heat (1995).mkv1.8 GB',
      'Alien (1979).mp41.8 GB',
    ]);
    expect(card('TV Shows Destination').queryByText('Already in this folder')).toBeNull();
  });

  it('abort the request for a path typed over, and never apply its late answer', async () => {
    const late = deferred();
    route(`GET /api/storage/disk${query('/mnt/old')}`, () => late.promise);
    route(`GET /api/storage/scan${query('/mnt/old')}`, () => late.promise);
    stubFolder('/mnt/new', ['New.mkv']);
    renderStorage();

    typeSlowly(folderInput(), '/mnt/old');
    await wait(300);
    fireEvent.change(folderInput(), { target: { value: '/mnt/new' } });
    await wait(300);
    expect(requests.filter(({ path }) => path.endsWith(query('/mnt/old'))).every(({ signal }) => signal?.aborted)).toBe(
      true,
    );

    late.resolve(scan('/mnt/old', ['Old.mkv']));
    await wait(0);
    expect(card('Movies Destination').getByText('New.mkv')).toBeInTheDocument();
    expect(card('Movies Destination').queryByText('Old.mkv')).toBeNull();
    expect(card('Movies Destination').getByText('/mnt/new: drive')).toBeInTheDocument();
  });
});

describe('a stored destination folder', () => {
  it('is asked about at once; a rescan goes at once, and failures and an emptied path keep the listing', async () => {
    stubFolder('/srv/movies', ['Heat (1995).mkv']);
    renderStorage({ movies_path: '/srv/movies' });
    await wait(0);
    const movies = card('Movies Destination');
    expect(movies.getByText('Heat (1995).mkv')).toBeInTheDocument();

    const rescan = deferred();
    route(`GET /api/storage/scan${query('/srv/movies')}`, () => rescan.promise);
    fireEvent.click(movies.getByRole('button', { name: '↺ Rescan' }));
    await wait(0);
    expect(movies.getByRole('button', { name: 'Scanning…' })).toBeInTheDocument();
    rescan.resolve(json({ detail: 'boom' }, 500));
    await wait(0);
    expect(movies.getByRole('button', { name: '↺ Rescan' })).toBeInTheDocument();
    expect(movies.getByText('Heat (1995).mkv')).toBeInTheDocument();

    const before = requests.length;
    fireEvent.change(folderInput(), { target: { value: '' } });
    await wait(1000);
    expect(requests).toHaveLength(before);
    expect(movies.getByText('Heat (1995).mkv')).toBeInTheDocument();
    expect(movies.getByText('/srv/movies: drive')).toBeInTheDocument();
  });
});

describe('mappings and options', () => {
  it('edit their storage keys', async () => {
    const held = renderStorage();
    const radarr = card('Radarr Path Mapping');
    expect(radarr.getByLabelText('Local path prefix')).toHaveAttribute(
      'placeholder',
      'e.g. \\\\192.168.1.10\\media or Z:\\media',
    );
    fireEvent.change(radarr.getByLabelText('Server path prefix'), { target: { value: '/data/movies' } });
    fireEvent.change(card('Sonarr Path Mapping').getByLabelText('Local path prefix'), { target: { value: 'Z:\\tv' } });

    const options = card('Options');
    for (const name of ['Preserve folder structure', 'Hide watched by default']) {
      const toggle = options.getByRole('switch', { name });
      expect(toggle).toBeChecked();
      fireEvent.click(toggle);
      expect(toggle).not.toBeChecked();
    }
    fireEvent.click(options.getByRole('switch', { name: 'Hide watched by default' }));

    expect(held.config.storage).toEqual({
      ...DEFAULT_SETTINGS.storage,
      radarr_remote_prefix: '/data/movies',
      sonarr_local_prefix: 'Z:\\tv',
      preserve_structure: false,
    });
  });
});

describe('DiskUsageBar', () => {
  it.each([
    { free: 4 * GB, segment: 'rgb(239, 68, 68)', figure: 'text-warning' },
    { free: 15 * GB, segment: 'rgb(251, 191, 36)', figure: 'text-warning' },
    { free: 25 * GB, segment: 'rgb(99, 102, 241)', figure: 'text-success-text' },
  ])('with $free bytes free draws the used segment in $segment', async ({ free, segment, figure }) => {
    route(`GET /api/storage/disk${query('E:\\Movies')}`, disk('E:\\Movies', free));
    render(<DiskUsageBar path="E:\Movies" />);
    await wait(0);

    expect(screen.getByTestId('used-segment')).toHaveStyle({ backgroundColor: segment });
    expect(screen.getByText(/free after queue$/)).toHaveClass(figure);
    expect(screen.getByText('E: drive')).toBeInTheDocument();
  });

  it('shows nothing for a drive of no size', async () => {
    route(`GET /api/storage/disk${query('/proc')}`, json({ totalBytes: 0, usedBytes: 0, freeBytes: 0, path: '/proc' }));
    const { container } = render(<DiskUsageBar path="/proc" />);
    await wait(0);
    expect(requests).toHaveLength(1);
    expect(container).toBeEmptyDOMElement();
  });
});
