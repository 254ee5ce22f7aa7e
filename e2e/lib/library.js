// A data folder for the fake media servers with a Radarr catalogue and Plex watched movies of our
// own; Sonarr and the rest of Plex keep the recorded answers.
import { cp, mkdtemp, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { FAKE_DATA } from './harness.js';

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
}) {
  return {
    id,
    title,
    year,
    tmdbId,
    genres,
    tags,
    hasFile: true,
    movieFile: { path: filePath, size, quality: { quality: { name: quality } } },
    images: poster ? [{ coverType: 'poster', remoteUrl: poster }] : [],
  };
}

const escapeXml = (text) => text.replace(/[<>&"]/g, (c) => `&#${c.charCodeAt(0)};`);

// Plex's movie section as the client asks for it: watched videos with their TMDB guids.
function plexWatchedMovies(tmdbIds) {
  const videos = tmdbIds.map(
    (tmdbId, index) =>
      `<Video ratingKey="${index + 1}" type="movie" title="${escapeXml(`Watched ${tmdbId}`)}" viewCount="1">` +
      `<Guid id="tmdb://${tmdbId}" /></Video>`,
  );
  return `<?xml version="1.0" encoding="UTF-8"?>\n<MediaContainer size="${videos.length}">\n${videos.join('\n')}\n</MediaContainer>\n`;
}

// A series as Sonarr's /api/v3/series lists it; `seasons` are [number, file count, bytes].
export function sonarrSeries({ id, title, year, tvdbId = 5000 + id, network, runtime = 0, tags = [], seasons = [] }) {
  const sizeOnDisk = seasons.reduce((sum, [, , bytes]) => sum + bytes, 0);
  return {
    id,
    title,
    ...(year === undefined ? {} : { year }),
    tvdbId,
    ...(network === undefined ? {} : { network }),
    runtime,
    tags,
    images: [],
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

// Plex's show section: the series with their TVDB guids, then the watched episodes by series.
function plexShows(series) {
  const directories = series.map(
    ({ tvdbId }) =>
      `<Directory ratingKey="${tvdbId}" type="show" title="Show ${tvdbId}"><Guid id="tvdb://${tvdbId}" /></Directory>`,
  );
  return `<?xml version="1.0" encoding="UTF-8"?>\n<MediaContainer size="${directories.length}">\n${directories.join('\n')}\n</MediaContainer>\n`;
}

function plexWatchedEpisodes(triples) {
  const videos = triples.map(
    ([tvdbId, season, episode], index) =>
      `<Video ratingKey="${index + 1}" grandparentRatingKey="${tvdbId}" type="episode" ` +
      `parentIndex="${season}" index="${episode}" viewCount="1" />`,
  );
  return `<?xml version="1.0" encoding="UTF-8"?>\n<MediaContainer size="${videos.length}">\n${videos.join('\n')}\n</MediaContainer>\n`;
}

// Writes the folder and returns its path; `movies` are Radarr movie objects, `tags` Radarr tags.
// With `series` (Sonarr series objects), Sonarr serves those and `episodes` (series id to Sonarr
// episodes), Plex knows their TVDB ids and `watchedEpisodes` ([tvdbId, season, episode] triples).
export async function writeFakeLibrary({
  movies = [],
  watchedTmdbIds = [],
  tags = [],
  series,
  episodes = {},
  watchedEpisodes = [],
  showTags = [],
}) {
  const folder = await mkdtemp(path.join(tmpdir(), 'wayfold-fake-library-'));
  await cp(FAKE_DATA, folder, { recursive: true });
  await writeFile(path.join(folder, 'radarr/movie.json'), JSON.stringify(movies));
  await writeFile(path.join(folder, 'radarr/tag.json'), JSON.stringify(tags));
  await writeFile(path.join(folder, 'plex/movies_watched.xml'), plexWatchedMovies(watchedTmdbIds));
  if (series) {
    const routes = [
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
    await writeFile(path.join(folder, 'sonarr/routes.json'), JSON.stringify(routes));
    await writeFile(path.join(folder, 'sonarr/series.json'), JSON.stringify(series));
    await writeFile(path.join(folder, 'sonarr/tag.json'), JSON.stringify(showTags));
    for (const { id } of series)
      await writeFile(path.join(folder, `sonarr/episode_series_${id}.json`), JSON.stringify(episodes[id] ?? []));
    await writeFile(path.join(folder, 'plex/shows_all.xml'), plexShows(series));
    await writeFile(path.join(folder, 'plex/episodes_watched.xml'), plexWatchedEpisodes(watchedEpisodes));
  }
  return folder;
}
