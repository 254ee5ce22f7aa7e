import { API_BASE, apiGet, apiPost, apiPostEmpty } from '@/lib/api-client';
import type { QueueRequest, RequestBody, StopWhen } from '@/types/api';
import type { paths } from '@/types/api.gen';
import type { AppConfig, PlexConfig, RadarrConfig, SonarrConfig } from '@/types/settings';

// The forms hold an edited port as text, which the backend reads as the number it spells; the
// description names the port an integer only.
type TextPorts<T> = T extends object ? { [K in keyof T]: K extends 'port' ? T[K] | string : TextPorts<T[K]> } : T;
const withTextPorts = <P extends keyof paths>(body: TextPorts<RequestBody<P>>) => body as RequestBody<P>;

export const api = {
  getMovies: (refresh = false) => apiGet('/api/movies', refresh ? { query: { refresh } } : {}),
  getMovieTags: () => apiGet('/api/movies/tags'),
  getShows: (refresh = false) => apiGet('/api/shows', refresh ? { query: { refresh } } : {}),
  getShowTags: () => apiGet('/api/shows/tags'),
  getEpisodes: (seriesId: number) => apiGet('/api/shows/{series_id}/episodes', { path: { series_id: seriesId } }),
  getMoviesOnDrive: () => apiGet('/api/movies/on-drive'),
  getShowsOnDrive: () => apiGet('/api/shows/on-drive'),
  getWatched: () => apiGet('/api/plex/watched'),

  getAbout: () => apiGet('/api/about'),
  getSettings: () => apiGet('/api/settings'),
  saveSettings: (config: AppConfig) => apiPost('/api/settings', withTextPorts<'/api/settings'>(config)),
  testRadarr: (section: RadarrConfig) =>
    apiPost('/api/settings/test/radarr', withTextPorts<'/api/settings/test/radarr'>(section)),
  testSonarr: (section: SonarrConfig) =>
    apiPost('/api/settings/test/sonarr', withTextPorts<'/api/settings/test/sonarr'>(section)),
  testPlex: (section: PlexConfig) =>
    apiPost('/api/settings/test/plex', withTextPorts<'/api/settings/test/plex'>(section)),
  // As the tests, saying why a server failed for all three, with a certificate refused.
  checkRadarr: (section: RadarrConfig) =>
    apiPost('/api/settings/check/radarr', withTextPorts<'/api/settings/check/radarr'>(section)),
  checkSonarr: (section: SonarrConfig) =>
    apiPost('/api/settings/check/sonarr', withTextPorts<'/api/settings/check/sonarr'>(section)),
  checkPlex: (section: PlexConfig) =>
    apiPost('/api/settings/check/plex', withTextPorts<'/api/settings/check/plex'>(section)),
  // The ffmpeg the saved settings convert with, and one named in the form before it is saved. The
  // first look at an ffmpeg runs a short test encode with each encoder, so it may take seconds.
  getFfmpeg: () => apiGet('/api/settings/ffmpeg'),
  testFfmpeg: (body: RequestBody<'/api/settings/test/ffmpeg'>) => apiPost('/api/settings/test/ffmpeg', body),

  getDisk: (path: string, signal?: AbortSignal) => apiGet('/api/storage/disk', { query: { path }, signal }),
  // Removes files below the saved TV folder; `files` are paths below it, "/" between names.
  deleteTvFiles: (files: string[]) => apiPost('/api/storage/delete', { files }),
  scanDir: (path: string, signal?: AbortSignal) => apiGet('/api/storage/scan', { query: { path }, signal }),
  // What the settings' rules say of a folder, and whether it is there: asked before it is measured.
  checkFolder: (path: string, signal?: AbortSignal) => apiGet('/api/storage/folder', { query: { path }, signal }),

  checkQueue: (request: QueueRequest) => apiPost('/api/queue/check', request),
  preflightQueue: (request: QueueRequest) => apiPost('/api/queue/preflight', request),
  // Stops the running batch: "now" between two chunks, removing the unfinished copy, or
  // "after_current" once the file under way has ended.
  stopQueue: (when: StopWhen) => apiPost('/api/queue/stop', { when }),
  getActivity: () => apiGet('/api/queue/activity'),

  // The batch the backend owns: it runs to its end whether a page follows it or not.
  startBatch: (request: QueueRequest) => apiPost('/api/queue/batch', request),
  // The batch running, else the last one; a 404 before any. Without its items (a batch may list
  // 50,000) when `items` is false.
  getBatch: (signal?: AbortSignal, items = true) =>
    apiGet('/api/queue/batch', items ? { signal } : { query: { items }, signal }),
  // Runs the last batch's items not yet done, as the same batch.
  resumeBatch: () => apiPostEmpty('/api/queue/resume'),
  getHistory: () => apiGet('/api/queue/history'),
  // The raw streamed response of batch `batch`'s events numbered above `after`, whatever its status.
  batchEvents: (after: number, batch: number, signal?: AbortSignal) =>
    fetch(`${API_BASE}/queue/events?after=${after}&batch=${batch}`, signal && { signal }),
};
