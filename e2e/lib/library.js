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

// Writes the folder and returns its path; `movies` are Radarr movie objects, `tags` Radarr tags.
export async function writeFakeLibrary({ movies, watchedTmdbIds = [], tags = [] }) {
  const folder = await mkdtemp(path.join(tmpdir(), 'wayfold-fake-library-'));
  await cp(FAKE_DATA, folder, { recursive: true });
  await writeFile(path.join(folder, 'radarr/movie.json'), JSON.stringify(movies));
  await writeFile(path.join(folder, 'radarr/tag.json'), JSON.stringify(tags));
  await writeFile(path.join(folder, 'plex/movies_watched.xml'), plexWatchedMovies(watchedTmdbIds));
  return folder;
}
