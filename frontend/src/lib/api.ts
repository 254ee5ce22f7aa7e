import { API_BASE, apiGet, apiPost } from '@/lib/api-client';
import type {
  AboutRecord,
  Answer,
  AppSettings,
  ConnectionTestResult,
  DeleteResponse,
  DiskRecord,
  EpisodeRecord,
  MovieRecord,
  PreflightResponse,
  QueueActivity,
  QueueCheckResponse,
  QueueRequest,
  ScanRecord,
  ShowRecord,
  TagRecord,
  WatchedRecord,
} from '@/types/api';
import type { AppConfig, PlexConfig, RadarrConfig, SonarrConfig } from '@/types/settings';

// Folder paths hold "\", ":" and spaces, so they travel as one encoded query component.
const folderQuery = (path: string) => `?path=${encodeURIComponent(path)}`;

export const api = {
  getMovies: (refresh = false) => apiGet<MovieRecord[]>(refresh ? '/movies?refresh=true' : '/movies'),
  getMovieTags: () => apiGet<TagRecord[]>('/movies/tags'),
  getShows: (refresh = false) => apiGet<ShowRecord[]>(refresh ? '/shows?refresh=true' : '/shows'),
  getShowTags: () => apiGet<TagRecord[]>('/shows/tags'),
  getEpisodes: (seriesId: number) => apiGet<EpisodeRecord[]>(`/shows/${seriesId}/episodes`),
  getWatched: () => apiGet<WatchedRecord>('/plex/watched'),

  getAbout: () => apiGet<AboutRecord>('/about'),
  getSettings: () => apiGet<AppSettings>('/settings'),
  // Ports the user edited travel as text, which the backend reads as their number.
  saveSettings: (config: AppConfig) => apiPost<AppSettings>('/settings', config),
  testRadarr: (section: RadarrConfig) => apiPost<ConnectionTestResult>('/settings/test/radarr', section),
  testSonarr: (section: SonarrConfig) => apiPost<ConnectionTestResult>('/settings/test/sonarr', section),
  testPlex: (section: PlexConfig) => apiPost<ConnectionTestResult>('/settings/test/plex', section),

  getDisk: (path: string, signal?: AbortSignal) => apiGet<DiskRecord>(`/storage/disk${folderQuery(path)}`, signal),
  // Removes files below the saved TV folder; `files` are paths below it, "/" between names.
  deleteTvFiles: (files: string[]) => apiPost<DeleteResponse>('/storage/delete', { files }),
  scanDir: (path: string, signal?: AbortSignal) => apiGet<ScanRecord>(`/storage/scan${folderQuery(path)}`, signal),

  checkQueue: (request: QueueRequest) => apiPost<QueueCheckResponse>('/queue/check', request),
  preflightQueue: (request: QueueRequest) => apiPost<PreflightResponse>('/queue/preflight', request),
  // Stops the running batches: "now" between two chunks, removing the unfinished copy, or
  // "after_current" once the file under way has ended.
  stopQueue: (when: 'now' | 'after_current') => apiPost<Answer<'/api/queue/stop', 'post'>>('/queue/stop', { when }),
  getActivity: () => apiGet<QueueActivity>('/queue/activity'),
  // The raw streamed response: the queue panel reads its events and may abort it.
  startQueue: ({ signal, ...request }: QueueRequest & { signal?: AbortSignal }) =>
    fetch(`${API_BASE}/queue/start`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(request),
      signal,
    }),
};
