import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { DiskUsageBar } from '@/features/settings/components/disk-usage-bar';
import { StorageSettings } from '@/features/settings/components/storage-settings';
import { renderableForm } from '@/features/settings/testing/settings-form';
import { DEFAULT_SETTINGS } from '@/config/default-settings.gen';
import { useAppStore } from '@/stores/app-store';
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

const verdict = (path: string, problem: string | null = null, exists = true) =>
  route(`GET /api/storage/folder${query(path)}`, json({ path, problem, exists }));

function stubFolder(path: string, names: string[] = ['Heat (1995).mkv']) {
  verdict(path);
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

    // The rules first; the drive and its files only once they let the folder pass.
    expect(folderRequests()).toEqual([`GET /api/storage/folder${query('/media/usb')}`]);
    await wait(0);
    expect(folderRequests()).toEqual([
      `GET /api/storage/folder${query('/media/usb')}`,
      `GET /api/storage/disk${query('/media/usb')}`,
      `GET /api/storage/scan${query('/media/usb')}`,
    ]);
    const movies = card('Movies Destination');
    expect(movies.getByRole('group', { name: 'Drive usage' })).toHaveTextContent(
      '/media/usb: drive400 GB free after queueUsed 600 GBQueue 0 BFree 400 GB',
    );
    expect(movies.getByText('Files').previousSibling).toHaveTextContent('2');
    expect(movies.getByText('Total').previousSibling).toHaveTextContent('3.5 GB');
    // In name order, whatever order the folder lists them in.
    expect(movies.getAllByRole('listitem').map((item) => item.textContent)).toEqual([
      'Alien (1979).mp41.8 GB',
      'Heat (1995).mkv1.8 GB',
    ]);
    expect(card('TV Shows Destination').queryByText('Already in this folder')).toBeNull();
  });

  it('abort the request for a path typed over, and never apply its late answer', async () => {
    const late = deferred();
    verdict('/mnt/old');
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

    await wait(0);
    late.resolve(scan('/mnt/old', ['Old.mkv']));
    await wait(0);
    expect(card('Movies Destination').getByText('New.mkv')).toBeInTheDocument();
    expect(card('Movies Destination').queryByText('Old.mkv')).toBeNull();
    expect(card('Movies Destination').getByText('/mnt/new: drive')).toBeInTheDocument();
  });
});

describe('the drive usage of a destination folder', () => {
  it('counts what the queue writes there, as its last check found it', async () => {
    stubFolder('/media/usb');
    useAppStore.getState().setQueueCheck({
      needed_bytes: 59e6,
      skipped_bytes: 0,
      skipped_count: 0,
      item_exists: {},
      needed_by_dest: { '/media/usb': 59e6 },
      item_bytes: {},
      missing_sources: {},
      subtitle_count: {},
      conversions: {},
    });
    renderStorage({ movies_path: '/media/usb' });
    await wait(0);
    await wait(0);
    expect(card('Movies Destination').getByRole('group', { name: 'Drive usage' })).toHaveTextContent(
      '/media/usb: drive400 GB free after queueUsed 600 GBQueue 59.0 MBFree 400 GB',
    );
  });
});

describe('a refused or absent folder', () => {
  it.each([
    ['/', 'the folder is the root of the system disk', 'Choose a folder on the drive, not the root of the system disk'],
    ['Movies', 'the folder is not an absolute path', 'Write the whole path of the folder, from the root of its drive'],
    [
      '/etc/wayfold',
      "the folder lies in the system's own folder /etc",
      'Choose a folder on the drive, not one in /etc',
    ],
  ])('%s is told at its field in plain words, and never measured or walked', async (path, problem, words) => {
    verdict(path, problem, false);
    renderStorage();
    typeSlowly(folderInput(), path);
    await wait(300);
    await wait(0);
    expect(card('Movies Destination').getByRole('alert')).toHaveTextContent(words);
    expect(folderInput()).toHaveAttribute('aria-invalid', 'true');
    expect(folderInput()).toHaveAccessibleDescription(words);
    expect(folderRequests()).toEqual([`GET /api/storage/folder${query(path)}`]);
  });

  it('that does not exist is warned of, and may be kept', async () => {
    verdict('/media/usb/Movies', null, false);
    route(`GET /api/storage/disk${query('/media/usb/Movies')}`, disk('/media/usb/Movies'));
    route(`GET /api/storage/scan${query('/media/usb/Movies')}`, scan('/media/usb/Movies', []));
    const held = renderStorage();
    typeSlowly(folderInput(), '/media/usb/Movies');
    await wait(300);
    await wait(0);
    expect(card('Movies Destination').getByRole('status')).toHaveTextContent(
      'This folder does not exist yet: is the drive connected?',
    );
    expect(folderInput()).not.toHaveAttribute('aria-invalid');
    expect(held.config.storage.movies_path).toBe('/media/usb/Movies');
  });

  it('a refused path typed over a good one drops its listing', async () => {
    stubFolder('/srv/movies', ['Heat (1995).mkv']);
    verdict('/', 'the folder is the root of the system disk', false);
    renderStorage({ movies_path: '/srv/movies' });
    await wait(0);
    await wait(0);
    expect(card('Movies Destination').getByText('Heat (1995).mkv')).toBeInTheDocument();
    fireEvent.change(folderInput(), { target: { value: '/' } });
    await wait(300);
    await wait(0);
    expect(card('Movies Destination').queryByText('Heat (1995).mkv')).toBeNull();
    expect(card('Movies Destination').queryByRole('group', { name: 'Drive usage' })).toBeNull();
  });
});

describe('a stored destination folder', () => {
  it('is asked about at once; a rescan goes at once, and failures and an emptied path keep the listing', async () => {
    stubFolder('/srv/movies', ['Heat (1995).mkv']);
    renderStorage({ movies_path: '/srv/movies' });
    await wait(0);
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
    // The page runs on Linux here: the placeholders are Linux paths.
    expect(radarr.getByLabelText('Local path prefix')).toHaveAttribute('placeholder', 'e.g. /mnt/nas/media');
    expect(card('TV Shows Destination').getByLabelText('Folder Path')).toHaveAttribute(
      'placeholder',
      'e.g. /media/usb/Wayfold/TV',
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

describe('the converting settings', () => {
  const converting = () => card('Converting');
  const testBodies = () =>
    requests.filter(({ path }) => path === '/api/settings/test/ffmpeg').map(({ body }) => JSON.parse(body!) as object);

  it('edit the storage record, with the others, as the form stands', () => {
    const held = renderStorage();
    const form = converting();
    expect(form.getByLabelText('Quality')).toHaveDisplayValue('Original');
    expect(
      (within(form.getByLabelText('Quality')).getAllByRole('option') as HTMLOptionElement[]).map(({ text }) => text),
    ).toEqual(['Original', '1080p · 8 Mbps', '720p · 4 Mbps', '480p · 1.5 Mbps', 'Fit FAT32']);
    fireEvent.change(form.getByLabelText('Quality'), { target: { value: 'fat32' } });
    fireEvent.change(form.getByLabelText('ffmpeg'), { target: { value: '/opt/ffmpeg/bin/ffmpeg' } });
    fireEvent.change(form.getByLabelText('Encoder speed'), { target: { value: 'medium' } });
    fireEvent.click(form.getByRole('checkbox', { name: 'Software encoding only' }));
    fireEvent.change(form.getByLabelText('Preferred audio language'), { target: { value: 'jpn' } });
    expect(held.config.storage).toEqual({
      ...DEFAULT_SETTINGS.storage,
      quality: 'fat32',
      ffmpeg_path: '/opt/ffmpeg/bin/ffmpeg',
      convert_preset: 'medium',
      software_encoder_only: true,
      audio_language: 'jpn',
    });
  });

  it('test the ffmpeg as typed, not yet saved, and show what it found or why it cannot be used', async () => {
    renderStorage({ ffmpeg_path: '/opt/ffmpeg/bin/ffmpeg', software_encoder_only: true });
    route(
      'POST /api/settings/test/ffmpeg',
      json({
        available: true,
        version: '5.1.9-0+deb12u1',
        ffmpeg: '/opt/ffmpeg/bin/ffmpeg',
        encoders: ['h264_vaapi', 'libx264'],
        encoder: 'libx264',
        tone_mapping: true,
      }),
    );
    fireEvent.click(converting().getByRole('button', { name: 'Test' }));
    await wait(0);
    expect(testBodies()).toEqual([{ ffmpeg_path: '/opt/ffmpeg/bin/ffmpeg', software_encoder_only: true }]);
    expect(converting().getByRole('group', { name: 'ffmpeg found' })).toHaveTextContent(
      'ffmpeg 5.1.9-0+deb12u1Encoders that work: h264_vaapi, libx264Encoder in use: libx264',
    );

    fireEvent.change(converting().getByLabelText('ffmpeg'), { target: { value: '/nowhere/ffmpeg' } });
    route(
      'POST /api/settings/test/ffmpeg',
      json({
        available: false,
        message: 'ffmpeg was not found at /nowhere/ffmpeg',
        ffmpeg: '/nowhere/ffmpeg',
        encoders: [],
        tone_mapping: false,
      }),
    );
    fireEvent.click(converting().getByRole('button', { name: 'Test' }));
    await wait(0);
    expect(testBodies().at(-1)).toEqual({ ffmpeg_path: '/nowhere/ffmpeg', software_encoder_only: true });
    expect(converting().getByText('ffmpeg was not found at /nowhere/ffmpeg')).toHaveClass('text-danger-text');
    expect(converting().queryByRole('group', { name: 'ffmpeg found' })).toBeNull();
  });

  it("show only the latest test's answer, and a failed request's reason", async () => {
    const slow = deferred();
    route('POST /api/settings/test/ffmpeg', () => slow.promise);
    renderStorage();
    fireEvent.click(converting().getByRole('button', { name: 'Test' }));
    expect(converting().getByRole('button', { name: 'Testing…' })).toBeInTheDocument();
    route('POST /api/settings/test/ffmpeg', json({ detail: 'Internal error' }, 500));
    fireEvent.click(converting().getByRole('button', { name: 'Testing…' }));
    await wait(0);
    slow.resolve(
      json({ available: true, version: '6.1', ffmpeg: 'ffmpeg', encoders: ['libx264'], tone_mapping: true }),
    );
    await wait(0);
    expect(converting().queryByRole('group', { name: 'ffmpeg found' })).toBeNull();
    expect(converting().getByText(/Internal error/)).toHaveClass('text-danger-text');
    expect(converting().getByRole('button', { name: 'Test' })).toBeInTheDocument();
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
