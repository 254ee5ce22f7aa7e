// A data folder for the fake media servers with a Radarr catalogue and Plex watched movies of our
// own; Sonarr and the rest of Plex keep the recorded answers.
import { cp, mkdtemp, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import {
  plexShows,
  plexWatchedEpisodes,
  plexWatchedMovies,
  sonarrRoutes,
} from '../../tools/fake-media-server/records.mjs';
import { FAKE_DATA } from './harness.js';

export { radarrMovie, sonarrEpisode, sonarrSeries } from '../../tools/fake-media-server/records.mjs';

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
    await writeFile(path.join(folder, 'sonarr/routes.json'), JSON.stringify(sonarrRoutes(series)));
    await writeFile(path.join(folder, 'sonarr/series.json'), JSON.stringify(series));
    await writeFile(path.join(folder, 'sonarr/tag.json'), JSON.stringify(showTags));
    for (const { id } of series)
      await writeFile(path.join(folder, `sonarr/episode_series_${id}.json`), JSON.stringify(episodes[id] ?? []));
    await writeFile(path.join(folder, 'plex/shows_all.xml'), plexShows(series));
    await writeFile(path.join(folder, 'plex/episodes_watched.xml'), plexWatchedEpisodes(watchedEpisodes));
  }
  return folder;
}
