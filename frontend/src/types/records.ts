// Records the backend serves. Catalogue and storage records use camel case; queue records use
// the lower-case names of the copy engine.

export interface TagRecord {
  id: number;
  label: string;
}

export interface MovieRecord {
  id: number;
  title: string;
  year: number;
  tmdbId: number;
  genres?: string[];
  tags?: number[];
  filePath: string;
  fileSizeBytes: number;
  quality: string;
  posterUrl: string | null;
}

export interface SeasonRecord {
  seasonNumber: number;
  episodeFileCount: number;
  totalEpisodeCount: number;
  sizeOnDisk: number;
}

export interface ShowRecord {
  id: number;
  title: string;
  year: number | null;
  tvdbId: number;
  genres?: string[];
  network: string | null;
  sizeOnDisk?: number;
  posterUrl: string | null;
  tags?: number[];
  runtimeMinutes?: number;
  seasons: SeasonRecord[];
}

export interface EpisodeRecord {
  id: number;
  seriesId: number;
  seasonNumber: number;
  episodeNumber: number;
  title: string;
  runtimeMinutes: number;
  filePath: string;
  fileSizeBytes: number;
}

// Watched episodes are triples of TVDB id, season number and episode number.
export interface WatchedRecord {
  movies: number[];
  episodes: [number, number, number][];
}

export interface ConnectionTestResult {
  connected: boolean;
  error?: string;
}

// `volume` is equal for two folders on the same file system.
export interface DiskRecord {
  totalBytes: number;
  usedBytes: number;
  freeBytes: number;
  path: string;
  volume?: string;
}

export interface ScannedFile {
  name: string;
  path: string;
  relativePath: string;
  sizeBytes: number;
}

export interface ScanRecord {
  fileCount: number;
  totalBytes: number;
  files: ScannedFile[];
  path: string;
}

export interface CopyItem {
  id: string;
  label: string;
  src_path: string;
  dest_dir: string;
  relative_path: string;
}

export interface QueueRequest {
  items: CopyItem[];
  preserve_structure: boolean;
  skip_existing: boolean;
  radarr_remote_prefix: string;
  radarr_local_prefix: string;
  sonarr_remote_prefix: string;
  sonarr_local_prefix: string;
  copy_subtitles?: boolean;
  verify_copies?: boolean;
}

// What would make items fail on their destination's file system, by item id; only items with
// problems appear. File systems by destination folder (null when unknown).
export interface PreflightResponse {
  file_systems: Record<string, string | null>;
  warnings: Record<string, string[]>;
}

// Paths below the TV folder, as sent.
export interface DeleteResponse {
  deleted: string[];
  failed: { path: string; message: string }[];
}

export interface QueueCheckResponse {
  needed_bytes: number;
  skipped_bytes: number;
  skipped_count: number;
  item_exists?: Record<string, boolean>;
  // Bytes to write under each destination folder.
  needed_by_dest?: Record<string, number>;
}

// A copy the backend is still writing, whether a page follows it or not.
export interface CopyInFlight {
  id: string;
  label: string;
  dest_path: string;
  copied_bytes: number;
  total_bytes: number;
}

export interface QueueActivity {
  copying: CopyInFlight[];
}

// What the backend says about itself: `demo` when it serves the demo library.
export interface AboutRecord {
  demo: boolean;
}
