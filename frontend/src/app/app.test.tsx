import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';

import { App } from '@/app/app';
import { DemoBanner } from '@/app/demo-banner';
import { DEFAULT_SETTINGS } from '@/config/default-settings.gen';
import { deferred, json, requests, route } from '@/testing/fetch-stub';

const ALL_MISSING =
  'Radarr host / API key · Sonarr host / API key · Plex host / token · Movies destination folder · TV destination folder';

const FFMPEG = { available: true, ffmpeg: '/usr/bin/ffmpeg', encoders: ['libx264'], tone_mapping: true };

const banner = () => screen.queryByRole('region', { name: 'Setup incomplete' });
const card = (name: string) => within(screen.getByRole('region', { name }));

// The storage section asks about each destination folder once typing pauses.
function stubFolders(...paths: string[]) {
  for (const path of paths) {
    const query = `?path=${encodeURIComponent(path)}`;
    route(`GET /api/storage/folder${query}`, json({ path, problem: null, exists: true }));
    route(`GET /api/storage/disk${query}`, json({ totalBytes: 0, usedBytes: 0, freeBytes: 0, path }));
    route(`GET /api/storage/scan${query}`, json({ fileCount: 0, totalBytes: 0, files: [], path }));
  }
}

function renderApp(options?: Parameters<typeof userEvent.setup>[0], demo = false) {
  route('GET /api/about', json({ demo }));
  // The movies tab opens first and loads its catalogue.
  route('GET /api/movies', json([]));
  route('GET /api/movies/tags', json([]));
  route('GET /api/plex/watched', json({ movies: [], episodes: [] }));
  // The queue asks whether copies are still being written.
  route('GET /api/queue/activity', json({ copying: [] }));
  // The queue's quality asks which ffmpeg the saved settings name.
  route('GET /api/settings/ffmpeg', json(FFMPEG));
  const user = userEvent.setup(options);
  render(<App />);
  return user;
}

async function openSettings(user: ReturnType<typeof userEvent.setup>, section = '🔗 Connections') {
  await user.click(screen.getByRole('tab', { name: '⚙️ Settings' }));
  // The forms wait for the settings.
  await user.click(await screen.findByRole('button', { name: section }));
}

describe('setup banner', () => {
  it('waits for the settings, then lists everything missing when they fail to load', async () => {
    const answer = deferred();
    route('GET /api/settings', () => answer.promise);
    renderApp();

    expect(screen.getByRole('tab', { name: '🎬 Movies' })).toHaveAttribute('aria-selected', 'true');
    expect(banner()).toBeNull();

    answer.resolve(json({ detail: 'Invalid JSON in config.json' }, 500));
    expect(await screen.findByText(ALL_MISSING)).toBeInTheDocument();
  });

  it('offers the defaults when the settings cannot be read, so that a save replaces them', async () => {
    route('GET /api/settings', json({ detail: 'Invalid JSON in config.json' }, 500));
    route('POST /api/settings', json(DEFAULT_SETTINGS));
    const user = renderApp();
    await openSettings(user);
    expect(card('Radarr').getByLabelText('Port')).toHaveValue(String(DEFAULT_SETTINGS.radarr.port));
    await user.type(card('Radarr').getByLabelText('Host / IP'), '192.168.1.20');
    await user.click(screen.getByRole('button', { name: 'Save Settings' }));
    await screen.findByText('✓ Saved');
    const saved = JSON.parse(requests.findLast(({ method }) => method === 'POST')!.body!);
    expect(saved).toEqual({ ...DEFAULT_SETTINGS, radarr: { ...DEFAULT_SETTINGS.radarr, host: '192.168.1.20' } });
  });

  it('follows unsaved edits', async () => {
    route('GET /api/settings', json(DEFAULT_SETTINGS));
    stubFolders('E:\\Movies');
    const user = renderApp();
    expect(await screen.findByText(ALL_MISSING)).toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: 'Go to Settings' }));
    expect(screen.getByRole('tab', { name: '⚙️ Settings' })).toHaveAttribute('aria-selected', 'true');
    await user.type(card('Radarr').getByLabelText('Host / IP'), '192.168.1.20');
    expect(banner()).toHaveTextContent('Radarr host / API key');
    await user.type(card('Radarr').getByLabelText('API Key'), 'abc123');
    expect(banner()).not.toHaveTextContent('Radarr');

    await openSettings(user, '📁 Storage');
    await user.type(card('Movies Destination').getByLabelText('Folder Path'), 'E:\\Movies');
    expect(banner()).toHaveTextContent(
      /^⚠ Setup incomplete:Sonarr host \/ API key · Plex host \/ token · TV destination folder/,
    );
  });
});

describe('demo banner', () => {
  it('appears only when the backend serves the demo library', async () => {
    route('GET /api/settings', json(DEFAULT_SETTINGS));
    renderApp(undefined, true);
    expect(await screen.findByRole('region', { name: 'Demo' })).toHaveTextContent('Demo library');
  });

  it('stays away for a real library and when the question fails', async () => {
    route('GET /api/settings', json(DEFAULT_SETTINGS));
    renderApp();
    await screen.findByText(ALL_MISSING);
    expect(screen.queryByRole('region', { name: 'Demo' })).toBeNull();

    route('GET /api/about', json({ detail: 'Not found' }, 404));
    render(<DemoBanner />);
    await waitFor(() => expect(requests.filter(({ path }) => path === '/api/about')).toHaveLength(2));
    expect(screen.queryByRole('region', { name: 'Demo' })).toBeNull();
  });
});

describe('settings', () => {
  it('shows the forms once the settings arrive, and saves the loaded record whole with the edits', async () => {
    const answer = deferred();
    route('GET /api/settings', () => answer.promise);
    route('POST /api/settings', json({}));
    stubFolders('/mnt/movies', '/mnt/tv');
    const user = renderApp();

    await user.click(screen.getByRole('tab', { name: '⚙️ Settings' }));
    expect(screen.queryByRole('button', { name: 'Save Settings' })).toBeNull();
    const radarr = { ...DEFAULT_SETTINGS.radarr, host: 'radarr.lan', api_key: 'k' };
    const loaded = {
      ...DEFAULT_SETTINGS,
      radarr,
      storage: { ...DEFAULT_SETTINGS.storage, movies_path: '/mnt/movies' },
    };
    answer.resolve(json(loaded));
    await openSettings(user, '📁 Storage');
    await user.type(card('TV Shows Destination').getByLabelText('Folder Path'), '/mnt/tv');

    await user.click(screen.getByRole('button', { name: 'Save Settings' }));
    await screen.findByText('✓ Saved');
    const saved = requests.find(({ method }) => method === 'POST');
    expect(JSON.parse(saved!.body!)).toEqual({ ...loaded, storage: { ...loaded.storage, tv_path: '/mnt/tv' } });
  });

  it('shows "✓ Saved" for three seconds', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    route('GET /api/settings', json(DEFAULT_SETTINGS));
    const reply = deferred();
    route('POST /api/settings', () => reply.promise);
    const user = renderApp({ advanceTimers: vi.advanceTimersByTime });
    await openSettings(user);

    await user.click(screen.getByRole('button', { name: 'Save Settings' }));
    expect(screen.getByRole('button', { name: 'Saving…' })).toBeDisabled();
    reply.resolve(json(DEFAULT_SETTINGS));
    expect(await screen.findByText('✓ Saved')).toBeInTheDocument();

    act(() => vi.advanceTimersByTime(2900));
    expect(screen.getByRole('status')).toHaveTextContent('✓ Saved');
    act(() => vi.advanceTimersByTime(100));
    expect(screen.getByRole('status')).toBeEmptyDOMElement();
  });

  it('reports a refused save, keeps the edits, and an earlier notice timer does not hide it', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    route('GET /api/settings', json(DEFAULT_SETTINGS));
    route('POST /api/settings', json(DEFAULT_SETTINGS));
    const user = renderApp({ advanceTimers: vi.advanceTimersByTime });
    await openSettings(user);
    await user.click(screen.getByRole('button', { name: 'Save Settings' }));
    await screen.findByText('✓ Saved');
    act(() => vi.advanceTimersByTime(1000));

    route(
      'POST /api/settings',
      json({ detail: [{ loc: ['body', 'storage', 'tv_path'], msg: 'Value error, not an absolute path' }] }, 422),
    );
    await user.clear(card('Radarr').getByLabelText('Port'));
    await user.click(screen.getByRole('button', { name: 'Save Settings' }));

    expect(await screen.findByText('✗ Save failed — check console')).toBeInTheDocument();
    expect(JSON.parse(requests.at(-1)!.body!).radarr.port).toBe('');
    expect(errors).toHaveBeenCalledWith(
      'Save failed:',
      expect.objectContaining({ message: 'POST /settings failed: 422' }),
    );
    // The backend's reason is on screen under it.
    expect(screen.getByText('storage.tv_path: Value error, not an absolute path')).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(5000));
    expect(screen.getByRole('status')).toHaveTextContent('✗ Save failed — check console');
    expect(card('Radarr').getByLabelText('Port')).toHaveValue('');
  });
});

describe('movies catalogue', () => {
  it('starts the watched pill from the saved setting, and a saved change moves it', async () => {
    const saved = { ...DEFAULT_SETTINGS, storage: { ...DEFAULT_SETTINGS.storage, hide_watched_default: false } };
    route('GET /api/settings', json(saved));
    const user = renderApp();
    expect(await screen.findByRole('button', { name: 'Watched shown' })).toHaveAttribute('aria-pressed', 'false');

    route('POST /api/settings', json({ ...saved, storage: { ...saved.storage, hide_watched_default: true } }));
    await openSettings(user, '📁 Storage');
    await user.click(screen.getByRole('switch', { name: 'Hide watched by default' }));
    await user.click(screen.getByRole('button', { name: 'Save Settings' }));
    await screen.findByText('✓ Saved');
    await user.click(screen.getByRole('tab', { name: '🎬 Movies' }));
    expect(await screen.findByRole('button', { name: 'Watched hidden' })).toHaveAttribute('aria-pressed', 'true');
  });

  it("shows the backend's reason when the catalogue fails, and asks again on request", async () => {
    route('GET /api/settings', json(DEFAULT_SETTINGS));
    const user = renderApp();
    // An empty catalogue is asked for again when the tab comes back; this time Radarr is down.
    route('GET /api/shows', json([]));
    route('GET /api/shows/tags', json([]));
    route('GET /api/movies', json({ detail: 'Radarr unavailable: Connection refused (os error 111)' }, 502));
    await user.click(screen.getByRole('tab', { name: '📺 TV Shows' }));
    await user.click(screen.getByRole('tab', { name: '🎬 Movies' }));
    expect(await screen.findByText('Error: GET /movies failed: 502. Check Radarr settings.')).toBeInTheDocument();
    expect(screen.getByText('Radarr unavailable: Connection refused (os error 111)')).toBeInTheDocument();

    route('GET /api/movies', json([]));
    await user.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByRole('button', { name: 'Watched hidden' })).toBeInTheDocument();
  });
});

describe('tabs', () => {
  it('shows only the current tab, with the on-disk column only once its folder is set', async () => {
    route(
      'GET /api/settings',
      json({ ...DEFAULT_SETTINGS, storage: { ...DEFAULT_SETTINGS.storage, tv_path: '/mnt/tv' } }),
    );
    stubFolders('/mnt/tv');
    route('GET /api/shows', json([]));
    route('GET /api/shows/tags', json([]));
    const user = renderApp();
    await screen.findByRole('region', { name: 'Setup incomplete' });

    expect(screen.getByRole('region', { name: '🎬 Movies' })).toBeInTheDocument();
    expect(screen.getByRole('region', { name: '📋 Download Queue' })).toBeInTheDocument();
    expect(screen.queryByRole('region', { name: '🎬 On Disk' })).toBeNull();

    await user.click(screen.getByRole('tab', { name: '📺 TV Shows' }));
    expect(screen.queryByRole('region', { name: '🎬 Movies' })).toBeNull();
    expect(screen.getByRole('region', { name: '📺 TV Shows' })).toBeInTheDocument();
    expect(await screen.findByRole('region', { name: '📺 On Disk' })).toHaveTextContent('0 files · 0 B');
  });
});
