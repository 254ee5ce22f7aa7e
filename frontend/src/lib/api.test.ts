import { describe, expect, it } from 'vitest';

import { DEFAULT_SETTINGS } from '@/config/default-settings.gen';
import { api } from '@/lib/api';
import { ApiError, describeFailure } from '@/lib/api-client';
import { json, requests, route } from '@/testing/fetch-stub';
import type { QueueRequest } from '@/types/api';

const radarr = {
  host: '192.168.1.5',
  port: '7878',
  api_key: 'key',
  base_url: '',
  https: false,
  certificate_sha256: '',
};
const queueRequest: QueueRequest = {
  items: [
    {
      id: 'movie-1',
      label: 'Heat',
      src_path: '/movies/Heat/Heat.mkv',
      dest_dir: 'E:\\',
      relative_path: 'Heat/Heat.mkv',
    },
  ],
  preserve_structure: true,
  skip_existing: true,
  radarr_remote_prefix: '/movies',
  radarr_local_prefix: '\\\\nas\\movies',
  sonarr_remote_prefix: '',
  sonarr_local_prefix: '',
};

describe('api requests', () => {
  // call, the request it must make ("METHOD /path" as sent), and the JSON body it must carry
  const table: [string, () => Promise<unknown>, string, unknown][] = [
    ['getMovies()', () => api.getMovies(), 'GET /api/movies', undefined],
    ['getMovies(true)', () => api.getMovies(true), 'GET /api/movies?refresh=true', undefined],
    ['getMovieTags', () => api.getMovieTags(), 'GET /api/movies/tags', undefined],
    ['getShows()', () => api.getShows(), 'GET /api/shows', undefined],
    ['getShows(true)', () => api.getShows(true), 'GET /api/shows?refresh=true', undefined],
    ['getShowTags', () => api.getShowTags(), 'GET /api/shows/tags', undefined],
    ['getEpisodes', () => api.getEpisodes(1234), 'GET /api/shows/1234/episodes', undefined],
    ['getWatched', () => api.getWatched(), 'GET /api/plex/watched', undefined],
    ['getSettings', () => api.getSettings(), 'GET /api/settings', undefined],
    [
      'getDisk (Windows folder)',
      () => api.getDisk('D:\\Films & TV\\new'),
      'GET /api/storage/disk?path=D%3A%5CFilms%20%26%20TV%5Cnew',
      undefined,
    ],
    [
      'scanDir (POSIX folder)',
      () => api.scanDir('/mnt/media?x=1#y'),
      'GET /api/storage/scan?path=%2Fmnt%2Fmedia%3Fx%3D1%23y',
      undefined,
    ],
    ['saveSettings', () => api.saveSettings(DEFAULT_SETTINGS), 'POST /api/settings', DEFAULT_SETTINGS],
    ['testRadarr', () => api.testRadarr(radarr), 'POST /api/settings/test/radarr', radarr],
    ['testSonarr', () => api.testSonarr(radarr), 'POST /api/settings/test/sonarr', radarr],
    ['testPlex', () => api.testPlex(DEFAULT_SETTINGS.plex), 'POST /api/settings/test/plex', DEFAULT_SETTINGS.plex],
    ['checkRadarr', () => api.checkRadarr(radarr), 'POST /api/settings/check/radarr', radarr],
    ['checkSonarr', () => api.checkSonarr(radarr), 'POST /api/settings/check/sonarr', radarr],
    ['checkPlex', () => api.checkPlex(DEFAULT_SETTINGS.plex), 'POST /api/settings/check/plex', DEFAULT_SETTINGS.plex],
    ['checkQueue', () => api.checkQueue(queueRequest), 'POST /api/queue/check', queueRequest],
    ['stopQueue(now)', () => api.stopQueue('now'), 'POST /api/queue/stop', { when: 'now' }],
    [
      'stopQueue(after_current)',
      () => api.stopQueue('after_current'),
      'POST /api/queue/stop',
      { when: 'after_current' },
    ],
    ['getActivity', () => api.getActivity(), 'GET /api/queue/activity', undefined],
    ['startBatch', () => api.startBatch(queueRequest), 'POST /api/queue/batch', queueRequest],
    ['getBatch', () => api.getBatch(), 'GET /api/queue/batch', undefined],
    ['getBatch without its items', () => api.getBatch(undefined, false), 'GET /api/queue/batch?items=false', undefined],
    // A POST without a body sends none, and no content type.
    ['resumeBatch', () => api.resumeBatch(), 'POST /api/queue/resume', undefined],
    ['getHistory', () => api.getHistory(), 'GET /api/queue/history', undefined],
  ];

  const cases = table.map(([name, call, target, body]) => ({ name, call, target, body }));

  it.each(cases)('$name sends $target and returns the parsed answer', async ({ call, target, body }) => {
    route(target, json({ answer: target }));

    await expect(call()).resolves.toEqual({ answer: target });

    expect(requests).toHaveLength(1);
    const [request] = requests;
    expect(`${request.method} ${request.path}`).toBe(target);
    if (body === undefined) {
      expect(request.body).toBeNull();
      expect([...request.headers]).toEqual([]);
    } else {
      expect(request.headers.get('Content-Type')).toBe('application/json');
      expect(JSON.parse(request.body!)).toEqual(body);
    }
  });
});

describe('api errors', () => {
  // The message names the request and its status; the detail is the answer's own reason.
  it.each([
    {
      call: () => api.getMovies(),
      target: 'GET /api/movies',
      status: 502,
      body: { detail: 'Radarr unavailable: Connection refused (os error 111)' },
      message: 'GET /movies failed: 502',
      detail: 'Radarr unavailable: Connection refused (os error 111)',
    },
    {
      call: () => api.getDisk('C:\\'),
      target: 'GET /api/storage/disk?path=C%3A%5C',
      status: 404,
      body: { detail: 'Path not found: C:\\' },
      message: 'GET /storage/disk?path=C%3A%5C failed: 404',
      detail: 'Path not found: C:\\',
    },
    {
      call: () => api.saveSettings(DEFAULT_SETTINGS),
      target: 'POST /api/settings',
      status: 422,
      body: {
        detail: [
          { loc: ['body', 'storage', 'tv_path'], msg: 'Value error, not an absolute path', type: 'value_error' },
          { loc: ['body', 'radarr', 'api_key'], msg: 'String should have at most 4096 characters' },
        ],
      },
      message: 'POST /settings failed: 422',
      detail:
        'storage.tv_path: Value error, not an absolute path; radarr.api_key: String should have at most 4096 characters',
    },
    {
      call: () => api.testSonarr(radarr),
      target: 'POST /api/settings/test/sonarr',
      status: 500,
      body: 'Internal Server Error',
      message: 'POST /settings/test/sonarr failed: 500',
      detail: null,
    },
    {
      call: () => api.getShows(),
      target: 'GET /api/shows',
      status: 502,
      body: { detail: { nested: true } },
      message: 'GET /shows failed: 502',
      detail: null,
    },
  ])('$target answered $status fails with "$message"', async ({ call, target, status, body, message, detail }) => {
    route(target, typeof body === 'string' ? new Response(body, { status }) : json(body, status));
    const failure = await call().then(
      () => null,
      (error: unknown) => error,
    );
    expect(failure).toBeInstanceOf(ApiError);
    expect(describeFailure(failure)).toEqual({ message, detail });
    expect((failure as ApiError).status).toBe(status);
  });

  it('passes a network failure on unchanged', async () => {
    const failure = new TypeError('Failed to fetch');
    route('GET /api/settings', () => Promise.reject(failure));
    await expect(api.getSettings()).rejects.toBe(failure);
  });
});

describe('api.batchEvents', () => {
  it('asks for the events after a number of a batch, and hands back the raw response, whatever its status', async () => {
    route('GET /api/queue/events?after=41&batch=7', new Response('{"detail": "gone"}', { status: 410 }));
    const controller = new AbortController();

    const response = await api.batchEvents(41, 7, controller.signal);

    expect(response.status).toBe(410);
    await expect(response.text()).resolves.toBe('{"detail": "gone"}');
    expect(requests[0].signal).toBe(controller.signal);
  });
});
