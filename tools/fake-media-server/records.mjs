// Answers of Radarr, Sonarr and Plex in the shapes the fake media server serves from a data folder:
// shared by the browser tests' libraries and the demo library.

// A movie as Radarr's /api/v3/movie lists it.
export function radarrMovie({
  id,
  title,
  year = 2000,
  tmdbId = 1000 + id,
  genres = [],
  tags = [],
  path: filePath,
  size,
  quality = 'Bluray-1080p',
  poster = null,
  sizeOnDisk,
}) {
  // With `sizeOnDisk` (the whole folder's bytes) the file also names itself relative to the folder.
  const folder = sizeOnDisk === undefined ? {} : { sizeOnDisk };
  const relative = sizeOnDisk === undefined ? {} : { relativePath: filePath.split('/').pop() };
  return {
    id,
    title,
    year,
    tmdbId,
    genres,
    tags,
    hasFile: true,
    ...folder,
    movieFile: { path: filePath, ...relative, size, quality: { quality: { name: quality } } },
    images: poster ? [{ coverType: 'poster', remoteUrl: poster }] : [],
  };
}

export const escapeXml = (text) => text.replace(/[<>&"]/g, (c) => `&#${c.charCodeAt(0)};`);

const mediaContainer = (children) =>
  `<?xml version="1.0" encoding="UTF-8"?>\n<MediaContainer size="${children.length}">\n${children.join('\n')}\n</MediaContainer>\n`;

// Plex's movie section as the client asks for it: watched videos with their TMDB guids.
export function plexWatchedMovies(tmdbIds) {
  return mediaContainer(
    tmdbIds.map(
      (tmdbId, index) =>
        `<Video ratingKey="${index + 1}" type="movie" title="${escapeXml(`Watched ${tmdbId}`)}" viewCount="1">` +
        `<Guid id="tmdb://${tmdbId}" /></Video>`,
    ),
  );
}

// A series as Sonarr's /api/v3/series lists it; `seasons` are [number, file count, bytes].
export function sonarrSeries({
  id,
  title,
  year,
  tvdbId = 5000 + id,
  network,
  genres,
  runtime = 0,
  tags = [],
  seasons = [],
  poster = null,
}) {
  const sizeOnDisk = seasons.reduce((sum, [, , bytes]) => sum + bytes, 0);
  return {
    id,
    title,
    ...(year === undefined ? {} : { year }),
    tvdbId,
    ...(network === undefined ? {} : { network }),
    ...(genres === undefined ? {} : { genres }),
    runtime,
    tags,
    images: poster ? [{ coverType: 'poster', remoteUrl: poster }] : [],
    statistics: { sizeOnDisk },
    seasons: seasons.map(([seasonNumber, episodeFileCount, bytes]) => ({
      seasonNumber,
      statistics: { episodeFileCount, totalEpisodeCount: episodeFileCount, sizeOnDisk: bytes },
    })),
  };
}

// An episode with its file, as /api/v3/episode?seriesId=…&includeEpisodeFile=true lists it.
export const sonarrEpisode = ({
  id,
  seriesId,
  seasonNumber,
  episodeNumber,
  title,
  runtime = 0,
  path: filePath,
  size,
}) => ({
  id,
  seriesId,
  seasonNumber,
  episodeNumber,
  title,
  runtime,
  hasFile: true,
  episodeFile: { path: filePath, size },
});

// Plex's show section: the series with their TVDB guids.
export function plexShows(series) {
  return mediaContainer(
    series.map(
      ({ tvdbId, title = `Show ${tvdbId}` }) =>
        `<Directory ratingKey="${tvdbId}" type="show" title="${escapeXml(title)}"><Guid id="tvdb://${tvdbId}" /></Directory>`,
    ),
  );
}

// The watched episodes, as [tvdbId, season, episode] triples.
export function plexWatchedEpisodes(triples) {
  return mediaContainer(
    triples.map(
      ([tvdbId, season, episode], index) =>
        `<Video ratingKey="${index + 1}" grandparentRatingKey="${tvdbId}" type="episode" ` +
        `parentIndex="${season}" index="${episode}" viewCount="1" />`,
    ),
  );
}

// Sonarr's routes for a catalogue of series, each with its own episode answer.
export const sonarrRoutes = (series) => [
  { path: '/api/v3/series', file: 'series.json' },
  ...series.map(({ id }) => ({
    path: '/api/v3/episode',
    query: { seriesId: String(id), includeEpisodeFile: 'true' },
    file: `episode_series_${id}.json`,
  })),
  { path: '/api/v3/episode', body: '[]' },
  { path: '/api/v3/tag', file: 'tag.json' },
  { path: '/api/v3/system/status', file: 'system_status.json' },
];
