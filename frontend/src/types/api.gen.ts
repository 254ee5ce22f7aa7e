// Written by `npm run gen:api` from the backend; edit the backend, not this file.
export interface paths {
  '/api/settings': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    /** The saved settings (defaults when none are saved) */
    get: operations['get_api_settings'];
    put?: never;
    /** Save the settings whole */
    post: operations['post_api_settings'];
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/settings/ffmpeg': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    /** The ffmpeg the saved settings convert with: its version, the H.264 encoders that work, the one in use */
    get: operations['get_api_settings_ffmpeg'];
    put?: never;
    post?: never;
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/settings/test/ffmpeg': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    get?: never;
    put?: never;
    /** Try an ffmpeg that may not be saved yet */
    post: operations['post_api_settings_test_ffmpeg'];
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/settings/test/radarr': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    get?: never;
    put?: never;
    /** Try a Radarr server with these values */
    post: operations['post_api_settings_test_radarr'];
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/settings/test/sonarr': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    get?: never;
    put?: never;
    /** Try a Sonarr server with these values */
    post: operations['post_api_settings_test_sonarr'];
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/settings/test/plex': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    get?: never;
    put?: never;
    /** Try a Plex server with these values */
    post: operations['post_api_settings_test_plex'];
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/settings/check/radarr': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    get?: never;
    put?: never;
    /** Try a Radarr server with these values and say why it fails */
    post: operations['post_api_settings_check_radarr'];
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/settings/check/sonarr': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    get?: never;
    put?: never;
    /** Try a Sonarr server with these values and say why it fails */
    post: operations['post_api_settings_check_sonarr'];
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/settings/check/plex': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    get?: never;
    put?: never;
    /** Try a Plex server with these values and say why it fails */
    post: operations['post_api_settings_check_plex'];
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/movies': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    /** The movies that have a file, from Radarr; kept until refresh=true */
    get: operations['get_api_movies'];
    put?: never;
    post?: never;
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/movies/tags': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    /** Radarr's tags */
    get: operations['get_api_movies_tags'];
    put?: never;
    post?: never;
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/movies/on-drive': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    /** The ids of the listed movies whose file is in the movies folder, where the queue would copy it under the current settings */
    get: operations['get_api_movies_on_drive'];
    put?: never;
    post?: never;
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/movies/multi-file': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    /** The movies whose folder holds more than their imported file */
    get: operations['get_api_movies_multi_file'];
    put?: never;
    post?: never;
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/shows': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    /** The series, from Sonarr; kept until refresh=true */
    get: operations['get_api_shows'];
    put?: never;
    post?: never;
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/shows/tags': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    /** Sonarr's tags */
    get: operations['get_api_shows_tags'];
    put?: never;
    post?: never;
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/shows/on-drive': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    /** For each listed series, its episodes with a file and the ids of those in the TV folder, where the queue would copy them under the current settings; the episodes are asked of Sonarr once per list */
    get: operations['get_api_shows_on_drive'];
    put?: never;
    post?: never;
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/shows/{series_id}/episodes': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    /** A series' episodes that have a file */
    get: operations['get_api_shows_series_id_episodes'];
    put?: never;
    post?: never;
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/shows/{series_id}/on-drive': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    /** The ids of a series' episodes whose file is in the TV folder, where the queue would copy it under the current settings */
    get: operations['get_api_shows_series_id_on_drive'];
    put?: never;
    post?: never;
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/plex/watched': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    /** What has been watched: TMDB ids of movies, [TVDB id, season, episode] of episodes */
    get: operations['get_api_plex_watched'];
    put?: never;
    post?: never;
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/storage/disk': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    /** The figures of the drive that holds a folder */
    get: operations['get_api_storage_disk'];
    put?: never;
    post?: never;
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/storage/library': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    /** The video files under a folder as series, seasons and files */
    get: operations['get_api_storage_library'];
    put?: never;
    post?: never;
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/storage/scan': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    /** Every video file under a folder */
    get: operations['get_api_storage_scan'];
    put?: never;
    post?: never;
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/storage/folder': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    /** Whether the settings may save a folder, and whether it is there now */
    get: operations['get_api_storage_folder'];
    put?: never;
    post?: never;
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/storage/delete': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    get?: never;
    put?: never;
    /** Remove files below the saved TV folder, and from nowhere else; the folders below it they leave empty go too */
    post: operations['post_api_storage_delete'];
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/queue/check': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    get?: never;
    put?: never;
    /** What a batch would copy and skip */
    post: operations['post_api_queue_check'];
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/queue/preflight': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    get?: never;
    put?: never;
    /** What would make each item fail on its destination's file system, before a byte is copied */
    post: operations['post_api_queue_preflight'];
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/queue/start': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    get?: never;
    put?: never;
    /** Copy a batch for this client, answered as a stream of progress events; a client that leaves stops it after the file under way */
    post: operations['post_api_queue_start'];
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/queue/batch': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    /** The running batch, else the last one, with each item's outcome or progress */
    get: operations['get_api_queue_batch'];
    put?: never;
    /** Start a batch the backend owns: it runs to its end whoever follows it, and is kept in the config folder as it goes */
    post: operations['post_api_queue_batch'];
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/queue/resume': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    get?: never;
    put?: never;
    /** Run the last batch's items not yet done, an interrupted copy continued from its part file */
    post: operations['post_api_queue_resume'];
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/queue/events': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    /** The current batch's events numbered above `after`, then each as it comes, until it completes */
    get: operations['get_api_queue_events'];
    put?: never;
    post?: never;
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/queue/history': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    /** The last batches that ended, newest first, each with its items */
    get: operations['get_api_queue_history'];
    put?: never;
    post?: never;
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/queue/stop': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    get?: never;
    put?: never;
    /** Stop the running batch: "now" between two chunks, removing the unfinished copy, or "after_current" once the item under way has ended; no later item starts */
    post: operations['post_api_queue_stop'];
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/queue/activity': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    /** The copies still being written, watched or not; empty once a drive may be removed */
    get: operations['get_api_queue_activity'];
    put?: never;
    post?: never;
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/health': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    /** Whether the backend answers */
    get: operations['get_api_health'];
    put?: never;
    post?: never;
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/api/about': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    /** What the backend serves: demo is true for the demo library, and its version */
    get: operations['get_api_about'];
    put?: never;
    post?: never;
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/openapi.json': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    /** This API's description */
    get: operations['get_openapi_json'];
    put?: never;
    post?: never;
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/docs': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    /** This API's description as a page */
    get: operations['get_docs'];
    put?: never;
    post?: never;
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/assets/{path}': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    /** A file of the web interface */
    get: operations['get_assets_path'];
    put?: never;
    post?: never;
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
  '/{path}': {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    /** The web interface's page, for every other path */
    get: operations['get_path'];
    put?: never;
    post?: never;
    delete?: never;
    options?: never;
    head?: never;
    patch?: never;
    trace?: never;
  };
}
export type webhooks = Record<string, never>;
export interface components {
  schemas: {
    AppConfig: {
      plex: components['schemas']['PlexConfig'];
      sonarr: components['schemas']['ArrConfig'];
      radarr: components['schemas']['ArrConfig'];
      storage: components['schemas']['StorageConfig'];
    };
    PlexConfig: {
      host: string;
      /** Format: int64 */
      port: number;
      token: string;
      https: boolean;
      certificate_sha256: string;
    };
    ArrConfig: {
      host: string;
      /** Format: int64 */
      port: number;
      api_key: string;
      base_url: string;
      https: boolean;
      certificate_sha256: string;
    };
    StorageConfig: {
      movies_path: string;
      tv_path: string;
      preserve_structure: boolean;
      skip_existing: boolean;
      hide_watched_default: boolean;
      radarr_remote_prefix: string;
      radarr_local_prefix: string;
      sonarr_remote_prefix: string;
      sonarr_local_prefix: string;
      copy_subtitles: boolean;
      verify_copies: boolean;
      /** @enum {string} */
      quality: 'original' | '1080p' | '720p' | '480p' | 'fat32';
      ffmpeg_path: string;
      /** @enum {string} */
      convert_preset: 'veryfast' | 'faster' | 'medium';
      software_encoder_only: boolean;
      audio_language: string;
    };
    FfmpegStatus: {
      available: boolean;
      message?: string;
      version?: string;
      ffmpeg: string;
      encoders: string[];
      encoder?: string;
      tone_mapping: boolean;
    };
    ConnectionResult: {
      connected: boolean;
      error?: string;
      certificate?: components['schemas']['CertificateInfo'];
    };
    CertificateInfo: {
      sha256: string;
      subject: string;
      not_after: string;
    };
    MovieRecord: {
      /** Format: int64 */
      id: number;
      title: string;
      /** Format: int64 */
      year: number;
      /** Format: int64 */
      tmdbId: number;
      genres: string[];
      tags: number[];
      filePath: string;
      /** Format: int64 */
      fileSizeBytes: number;
      quality: string;
      posterUrl: string | null;
      media?: components['schemas']['MediaSummary'];
    };
    MediaSummary: {
      duration_seconds: number;
      /** Format: int64 */
      width: number;
      /** Format: int64 */
      height: number;
      video_codec: string;
      /** Format: int64 */
      video_bit_depth: number;
      dynamic_range: string;
      audio_codec: string;
      audio_channels: number;
      /** Format: int64 */
      size_bytes: number;
    };
    TagRecord: {
      /** Format: int64 */
      id: number;
      label: string;
    };
    OnDriveRecord: {
      on_drive: number[];
    };
    MultiFileRecord: {
      title: string;
      /** Format: int64 */
      year: number;
      importedFile: string;
      /** Format: int64 */
      importedSizeBytes: number;
      /** Format: int64 */
      folderSizeBytes: number;
      /** Format: int64 */
      extraBytes: number;
    };
    ShowRecord: {
      /** Format: int64 */
      id: number;
      title: string;
      year: number | null;
      /** Format: int64 */
      tvdbId: number;
      genres: string[];
      network: string | null;
      /** Format: int64 */
      sizeOnDisk: number;
      posterUrl: string | null;
      tags: number[];
      /** Format: int64 */
      runtimeMinutes: number;
      seasons: components['schemas']['SeasonRecord'][];
    };
    SeasonRecord: {
      /** Format: int64 */
      seasonNumber: number;
      /** Format: int64 */
      episodeFileCount: number;
      /** Format: int64 */
      totalEpisodeCount: number;
      /** Format: int64 */
      sizeOnDisk: number;
    };
    ShowsOnDriveRecord: {
      series: components['schemas']['SeriesOnDrive'][];
    };
    SeriesOnDrive: {
      /** Format: int64 */
      series_id: number;
      /** Format: int64 */
      episode_count: number;
      on_drive: number[];
    };
    EpisodeRecord: {
      /** Format: int64 */
      id: number;
      /** Format: int64 */
      seriesId: number;
      /** Format: int64 */
      seasonNumber: number;
      /** Format: int64 */
      episodeNumber: number;
      title: string;
      /** Format: int64 */
      runtimeMinutes: number;
      filePath: string;
      /** Format: int64 */
      fileSizeBytes: number;
      media?: components['schemas']['MediaSummary'];
    };
    WatchedRecord: {
      movies: number[];
      episodes: [number, number, number][];
    };
    DiskRecord: {
      /** Format: int64 */
      totalBytes: number;
      /** Format: int64 */
      usedBytes: number;
      /** Format: int64 */
      freeBytes: number;
      path: string;
      volume: string;
    };
    LibraryRecord: {
      shows: components['schemas']['LibraryShow'][];
      /** Format: int64 */
      totalBytes: number;
      path: string;
    };
    LibraryShow: {
      name: string;
      /** Format: int64 */
      sizeBytes: number;
      seasons: components['schemas']['LibrarySeason'][];
    };
    LibrarySeason: {
      name: string;
      /** Format: int64 */
      sizeBytes: number;
      files: components['schemas']['LibraryFile'][];
    };
    LibraryFile: {
      name: string;
      /** Format: int64 */
      sizeBytes: number;
    };
    ScanRecord: {
      /** Format: int64 */
      fileCount: number;
      /** Format: int64 */
      totalBytes: number;
      files: components['schemas']['ScannedFile'][];
      path: string;
    };
    ScannedFile: {
      name: string;
      path: string;
      relativePath: string;
      /** Format: int64 */
      sizeBytes: number;
    };
    FolderCheck: {
      path: string;
      problem: string | null;
      exists: boolean;
    };
    DeleteResponse: {
      deleted: string[];
      failed: components['schemas']['DeleteFailure'][];
    };
    DeleteFailure: {
      path: string;
      message: string;
    };
    QueueCheckResponse: {
      /** Format: int64 */
      needed_bytes: number;
      /** Format: int64 */
      skipped_bytes: number;
      /** Format: int64 */
      skipped_count: number;
      item_exists: {
        [key: string]: boolean;
      };
      needed_by_dest: {
        [key: string]: number;
      };
      item_bytes: {
        [key: string]: number;
      };
      missing_sources: {
        [key: string]: string;
      };
      subtitle_count: {
        [key: string]: number;
      };
      conversions: {
        [key: string]: components['schemas']['ItemConversion'];
      };
    };
    ItemConversion: {
      /** @enum {string} */
      action: 'convert' | 'keep' | 'refused';
      /** @enum {string} */
      quality?: 'original' | '1080p' | '720p' | '480p' | 'fat32';
      /** Format: int64 */
      height?: number;
      /** Format: int64 */
      estimated_bytes: number;
      /** Format: int64 */
      source_bytes: number;
      container?: string;
      message?: string;
    };
    PreflightResponse: {
      file_systems: {
        [key: string]: string | null;
      };
      warnings: {
        [key: string]: string[];
      };
    };
    QueueEvent:
      | components['schemas']['StartEvent']
      | components['schemas']['ConvertEvent']
      | components['schemas']['ProgressEvent']
      | components['schemas']['VerifyEvent']
      | components['schemas']['SkippedEvent']
      | components['schemas']['DoneEvent']
      | components['schemas']['ErrorEvent']
      | components['schemas']['CompleteEvent'];
    StartEvent: {
      /** @constant */
      type: 'start';
      id: string;
      label: string;
      /** Format: int64 */
      seq?: number;
    };
    ConvertEvent: {
      /** @constant */
      type: 'convert';
      id: string;
      /** Format: int64 */
      seq?: number;
    };
    ProgressEvent: {
      /** @constant */
      type: 'progress';
      id: string;
      /** Format: int64 */
      percent: number;
      speed?: number;
      /** Format: int64 */
      seconds_left?: number;
      /** Format: int64 */
      seq?: number;
    };
    VerifyEvent: {
      /** @constant */
      type: 'verify';
      id: string;
      /** Format: int64 */
      seq?: number;
    };
    SkippedEvent: {
      /** @constant */
      type: 'skipped';
      id: string;
      /** Format: int64 */
      seq?: number;
    };
    DoneEvent: {
      /** @constant */
      type: 'done';
      id: string;
      /** Format: int64 */
      seq?: number;
    };
    ErrorEvent: {
      /** @constant */
      type: 'error';
      id: string;
      message: string;
      /** Format: int64 */
      seq?: number;
    };
    CompleteEvent: {
      /** @constant */
      type: 'complete';
      stopped?: string;
      /** Format: int64 */
      seq?: number;
    };
    BatchStarted: {
      /** Format: int64 */
      id: number;
    };
    BatchRecord: {
      /** Format: int64 */
      id: number;
      /** @enum {string} */
      state: 'running' | 'done' | 'stopped' | 'failed' | 'interrupted';
      stopped?: string;
      stop_requested: boolean;
      started_at: string;
      ended_at?: string;
      /** Format: int64 */
      seq: number;
      /** Format: int64 */
      total_bytes: number;
      /** Format: int64 */
      copied_bytes: number;
      counts: components['schemas']['BatchCounts'];
      items: components['schemas']['BatchItem'][];
    };
    BatchCounts: {
      /** Format: int64 */
      pending: number;
      /** Format: int64 */
      copying: number;
      /** Format: int64 */
      copied: number;
      /** Format: int64 */
      skipped: number;
      /** Format: int64 */
      failed: number;
      /** Format: int64 */
      stopped: number;
    };
    BatchItem: {
      id: string;
      label: string;
      dest_path: string;
      /** Format: int64 */
      total_bytes: number;
      /** Format: int64 */
      copied_bytes: number;
      /** @enum {string} */
      outcome: 'pending' | 'copying' | 'copied' | 'skipped' | 'failed' | 'stopped';
      message?: string;
      verifying?: boolean;
      /** @enum {string} */
      convert?: 'original' | '1080p' | '720p' | '480p' | 'fat32';
      converting?: boolean;
    };
    BatchEvent:
      | components['schemas']['StartEvent']
      | components['schemas']['ConvertEvent']
      | components['schemas']['ProgressEvent']
      | components['schemas']['VerifyEvent']
      | components['schemas']['SkippedEvent']
      | components['schemas']['DoneEvent']
      | components['schemas']['ErrorEvent']
      | components['schemas']['StoppingEvent']
      | components['schemas']['CompleteEvent'];
    StoppingEvent: {
      /** @constant */
      type: 'stopping';
      /** @enum {string} */
      when: 'now' | 'after_current';
      /** Format: int64 */
      seq?: number;
    };
    BatchHistory: {
      batches: components['schemas']['BatchRecord'][];
    };
    QueueStopResponse: {
      stopping: boolean;
    };
    QueueActivity: {
      copying: components['schemas']['CopyInFlight'][];
    };
    CopyInFlight: {
      id: string;
      label: string;
      dest_path: string;
      /** Format: int64 */
      copied_bytes: number;
      /** Format: int64 */
      total_bytes: number;
    };
    HealthRecord: {
      /** @constant */
      status: 'ok';
    };
    AboutRecord: {
      demo: boolean;
      version: string;
    };
    HttpError: {
      detail: string;
    };
    PlexConfigInput: {
      host?: string;
      /** Format: int64 */
      port?: number;
      token?: string;
      https?: boolean;
      certificate_sha256?: string;
    };
    ArrConfigInput: {
      host?: string;
      /** Format: int64 */
      port?: number;
      api_key?: string;
      base_url?: string;
      https?: boolean;
      certificate_sha256?: string;
    };
    StorageConfigInput: {
      movies_path?: string;
      tv_path?: string;
      preserve_structure?: boolean;
      skip_existing?: boolean;
      hide_watched_default?: boolean;
      radarr_remote_prefix?: string;
      radarr_local_prefix?: string;
      sonarr_remote_prefix?: string;
      sonarr_local_prefix?: string;
      copy_subtitles?: boolean;
      verify_copies?: boolean;
      /** @enum {string} */
      quality?: 'original' | '1080p' | '720p' | '480p' | 'fat32';
      ffmpeg_path?: string;
      /** @enum {string} */
      convert_preset?: 'veryfast' | 'faster' | 'medium';
      software_encoder_only?: boolean;
      audio_language?: string;
    };
    AppConfigInput: {
      plex?: components['schemas']['PlexConfigInput'];
      sonarr?: components['schemas']['ArrConfigInput'];
      radarr?: components['schemas']['ArrConfigInput'];
      storage?: components['schemas']['StorageConfigInput'];
    };
    ValidationError: {
      detail: components['schemas']['ValidationIssue'][];
    };
    ValidationIssue: {
      type: string;
      loc: (string | number)[];
      msg: string;
      input: unknown;
    };
    FfmpegTestRequest: {
      ffmpeg_path?: string;
      software_encoder_only?: boolean;
    };
    ArrTestRequest: {
      host: string;
      /** Format: int64 */
      port: number;
      api_key: string;
      base_url?: string;
      https?: boolean;
      certificate_sha256?: string;
    };
    PlexTestRequest: {
      host: string;
      /** Format: int64 */
      port: number;
      token: string;
      https?: boolean;
      certificate_sha256?: string;
    };
    DeleteRequest: {
      files: string[];
    };
    MediaSummaryInput: {
      duration_seconds?: number;
      /** Format: int64 */
      width?: number;
      /** Format: int64 */
      height?: number;
      video_codec?: string;
      /** Format: int64 */
      video_bit_depth?: number;
      dynamic_range?: string;
      audio_codec?: string;
      audio_channels?: number;
      /** Format: int64 */
      size_bytes?: number;
    };
    CopyItem: {
      id: string;
      label: string;
      src_path: string;
      dest_dir: string;
      relative_path: string;
      media?: components['schemas']['MediaSummaryInput'];
    };
    QueueStartRequest: {
      items: components['schemas']['CopyItem'][];
      preserve_structure?: boolean;
      skip_existing?: boolean;
      radarr_remote_prefix?: string;
      radarr_local_prefix?: string;
      sonarr_remote_prefix?: string;
      sonarr_local_prefix?: string;
      copy_subtitles?: boolean;
      verify_copies?: boolean;
      /** @enum {string} */
      quality?: 'original' | '1080p' | '720p' | '480p' | 'fat32';
    };
    QueueStopRequest: {
      /** @enum {string} */
      when: 'now' | 'after_current';
    };
  };
  responses: never;
  parameters: never;
  requestBodies: never;
  headers: never;
  pathItems: never;
}
export type $defs = Record<string, never>;
export interface operations {
  get_api_settings: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['AppConfig'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Internal Server Error */
      500: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
          'text/plain': string;
        };
      };
    };
  };
  post_api_settings: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody: {
      content: {
        'application/json': components['schemas']['AppConfigInput'];
      };
    };
    responses: {
      /** @description The settings as saved: a host given as a whole address ("http://nas:7878/radarr") is saved as its host, port and base_url */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['AppConfig'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Unprocessable Entity */
      422: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ValidationError'];
        };
      };
      /** @description Internal Server Error */
      500: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
          'text/plain': string;
        };
      };
    };
  };
  get_api_settings_ffmpeg: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['FfmpegStatus'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
    };
  };
  post_api_settings_test_ffmpeg: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody: {
      content: {
        'application/json': components['schemas']['FfmpegTestRequest'];
      };
    };
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['FfmpegStatus'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Unprocessable Entity */
      422: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ValidationError'];
        };
      };
    };
  };
  post_api_settings_test_radarr: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody: {
      content: {
        'application/json': components['schemas']['ArrTestRequest'];
      };
    };
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ConnectionResult'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Unprocessable Entity */
      422: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ValidationError'];
        };
      };
    };
  };
  post_api_settings_test_sonarr: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody: {
      content: {
        'application/json': components['schemas']['ArrTestRequest'];
      };
    };
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ConnectionResult'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Unprocessable Entity */
      422: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ValidationError'];
        };
      };
    };
  };
  post_api_settings_test_plex: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody: {
      content: {
        'application/json': components['schemas']['PlexTestRequest'];
      };
    };
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ConnectionResult'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Unprocessable Entity */
      422: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ValidationError'];
        };
      };
    };
  };
  post_api_settings_check_radarr: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody: {
      content: {
        'application/json': components['schemas']['ArrTestRequest'];
      };
    };
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ConnectionResult'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Unprocessable Entity */
      422: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ValidationError'];
        };
      };
    };
  };
  post_api_settings_check_sonarr: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody: {
      content: {
        'application/json': components['schemas']['ArrTestRequest'];
      };
    };
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ConnectionResult'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Unprocessable Entity */
      422: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ValidationError'];
        };
      };
    };
  };
  post_api_settings_check_plex: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody: {
      content: {
        'application/json': components['schemas']['PlexTestRequest'];
      };
    };
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ConnectionResult'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Unprocessable Entity */
      422: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ValidationError'];
        };
      };
    };
  };
  get_api_movies: {
    parameters: {
      query?: {
        refresh?: boolean;
      };
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['MovieRecord'][];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Unprocessable Entity */
      422: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ValidationError'];
        };
      };
      /** @description Bad Gateway */
      502: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
    };
  };
  get_api_movies_tags: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['TagRecord'][];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Bad Gateway */
      502: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
    };
  };
  get_api_movies_on_drive: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['OnDriveRecord'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Bad Gateway */
      502: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
    };
  };
  get_api_movies_multi_file: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['MultiFileRecord'][];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Bad Gateway */
      502: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
    };
  };
  get_api_shows: {
    parameters: {
      query?: {
        refresh?: boolean;
      };
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ShowRecord'][];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Unprocessable Entity */
      422: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ValidationError'];
        };
      };
      /** @description Bad Gateway */
      502: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
    };
  };
  get_api_shows_tags: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['TagRecord'][];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Bad Gateway */
      502: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
    };
  };
  get_api_shows_on_drive: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ShowsOnDriveRecord'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Bad Gateway */
      502: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
    };
  };
  get_api_shows_series_id_episodes: {
    parameters: {
      query?: never;
      header?: never;
      path: {
        series_id: number;
      };
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['EpisodeRecord'][];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Unprocessable Entity */
      422: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ValidationError'];
        };
      };
      /** @description Bad Gateway */
      502: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
    };
  };
  get_api_shows_series_id_on_drive: {
    parameters: {
      query?: never;
      header?: never;
      path: {
        series_id: number;
      };
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['OnDriveRecord'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Unprocessable Entity */
      422: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ValidationError'];
        };
      };
      /** @description Bad Gateway */
      502: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
    };
  };
  get_api_plex_watched: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['WatchedRecord'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Bad Gateway */
      502: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
    };
  };
  get_api_storage_disk: {
    parameters: {
      query: {
        path: string;
      };
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['DiskRecord'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Not Found */
      404: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Unprocessable Entity */
      422: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ValidationError'];
        };
      };
      /** @description Internal Server Error */
      500: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
          'text/plain': string;
        };
      };
    };
  };
  get_api_storage_library: {
    parameters: {
      query: {
        path: string;
      };
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['LibraryRecord'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Unprocessable Entity */
      422: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ValidationError'];
        };
      };
    };
  };
  get_api_storage_scan: {
    parameters: {
      query: {
        path: string;
      };
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ScanRecord'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Unprocessable Entity */
      422: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ValidationError'];
        };
      };
    };
  };
  get_api_storage_folder: {
    parameters: {
      query: {
        path: string;
      };
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['FolderCheck'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Unprocessable Entity */
      422: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ValidationError'];
        };
      };
    };
  };
  post_api_storage_delete: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody: {
      content: {
        'application/json': components['schemas']['DeleteRequest'];
      };
    };
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['DeleteResponse'];
        };
      };
      /** @description Bad Request */
      400: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Unprocessable Entity */
      422: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ValidationError'];
        };
      };
    };
  };
  post_api_queue_check: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody: {
      content: {
        'application/json': components['schemas']['QueueStartRequest'];
      };
    };
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['QueueCheckResponse'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Unprocessable Entity */
      422: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ValidationError'];
        };
      };
    };
  };
  post_api_queue_preflight: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody: {
      content: {
        'application/json': components['schemas']['QueueStartRequest'];
      };
    };
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['PreflightResponse'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Unprocessable Entity */
      422: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ValidationError'];
        };
      };
    };
  };
  post_api_queue_start: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody: {
      content: {
        'application/json': components['schemas']['QueueStartRequest'];
      };
    };
    responses: {
      /** @description Progress events until the batch completes. Each is "data: ", one JSON object and an empty line; "complete" comes once, at the end, and carries "stopped", the reason, when the batch did not run to its end: "Stopped on request", or "The drive that held <dest_dir> is no longer there". */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'text/event-stream': string;
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Unprocessable Entity */
      422: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ValidationError'];
        };
      };
    };
  };
  get_api_queue_batch: {
    parameters: {
      query?: {
        items?: boolean;
      };
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['BatchRecord'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Not Found */
      404: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Unprocessable Entity */
      422: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ValidationError'];
        };
      };
    };
  };
  post_api_queue_batch: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody: {
      content: {
        'application/json': components['schemas']['QueueStartRequest'];
      };
    };
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['BatchStarted'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Conflict */
      409: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Unprocessable Entity */
      422: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ValidationError'];
        };
      };
      /** @description Internal Server Error */
      500: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
          'text/plain': string;
        };
      };
    };
  };
  post_api_queue_resume: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['BatchStarted'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Not Found */
      404: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Conflict */
      409: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Internal Server Error */
      500: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
          'text/plain': string;
        };
      };
    };
  };
  get_api_queue_events: {
    parameters: {
      query?: {
        after?: number;
        batch?: number | null;
      };
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description The events of POST /api/queue/start, each with its number "seq" as its last member, and "stopping" when a stop is asked. 410 when `batch` is no longer the current one or the events after `after` are no longer kept: read GET /api/queue/batch again and follow from its seq. */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'text/event-stream': string;
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Not Found */
      404: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Gone */
      410: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Unprocessable Entity */
      422: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ValidationError'];
        };
      };
    };
  };
  get_api_queue_history: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['BatchHistory'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
    };
  };
  post_api_queue_stop: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody: {
      content: {
        'application/json': components['schemas']['QueueStopRequest'];
      };
    };
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['QueueStopResponse'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Conflict */
      409: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Unprocessable Entity */
      422: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['ValidationError'];
        };
      };
    };
  };
  get_api_queue_activity: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['QueueActivity'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
    };
  };
  get_api_health: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HealthRecord'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
    };
  };
  get_api_about: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description Success */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['AboutRecord'];
        };
      };
      /** @description Forbidden */
      403: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
    };
  };
  get_openapi_json: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description An OpenAPI 3.1 document */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': Record<string, never>;
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
    };
  };
  get_docs: {
    parameters: {
      query?: never;
      header?: never;
      path?: never;
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description The page */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'text/html': string;
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
    };
  };
  get_assets_path: {
    parameters: {
      query?: never;
      header?: never;
      path: {
        path: string;
      };
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description The file */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/octet-stream': string;
        };
      };
      /** @description Not Found */
      404: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
    };
  };
  get_path: {
    parameters: {
      query?: never;
      header?: never;
      path: {
        path: string;
      };
      cookie?: never;
    };
    requestBody?: never;
    responses: {
      /** @description The page */
      200: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'text/html': string;
        };
      };
      /** @description Not Found */
      404: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
      /** @description Misdirected Request */
      421: {
        headers: {
          [name: string]: unknown;
        };
        content: {
          'application/json': components['schemas']['HttpError'];
        };
      };
    };
  };
}
