#!/usr/bin/env node
// Writes the demo library into a folder: the fake media servers' data (a Radarr, Sonarr and Plex
// library with posters they serve themselves), a source folder of sparse files at the paths the
// servers name, a destination "drive" that already holds a few of them, and a config folder whose
// settings point at the fake servers. Nothing in it leaves the machine or touches a real config.
//
//   node tools/demo/demo-library.mjs DIR [--radarr-port N] [--sonarr-port N] [--plex-port N]
import { access, copyFile, mkdir, open, readdir, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import {
  escapeXml,
  plexShows,
  plexWatchedEpisodes,
  plexWatchedMovies,
  radarrMovie,
  sonarrEpisode,
  sonarrRoutes,
  sonarrSeries,
} from '../fake-media-server/records.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const RECORDED = path.resolve(here, '../../backend/tests/data/fake');

export const DEMO_PORTS = { radarr: 17878, sonarr: 18989, plex: 42400 };
export const API_KEY = 'demo-api-key';
export const PLEX_TOKEN = 'demo-plex-token';

// Where the servers say their files are; the settings map these onto the demo's source folder.
const RADARR_ROOT = '/data/media/movies';
const SONARR_ROOT = '/data/media/tv';

const GB = 1e9; // as the interface counts them
const MB = 1e6;
// A file on disk is this many times smaller than the size the server reports, so that copying it
// takes a moment and shows progress, yet the whole demo costs a few hundred megabytes at most.
export const SHRINK = 1000;

// [title, year, genres, quality, GB, tags, extra files beside the movie]
const MOVIES = [
  ['Metropolis', 1927, ['Drama', 'Science Fiction'], 'Bluray-2160p', 41.2, ['4k', 'classic'], ['en.srt', 'de.srt']],
  ['Nosferatu', 1922, ['Horror'], 'Bluray-1080p', 9.8, ['classic'], ['en.srt']],
  ['The General', 1926, ['Action', 'Comedy', 'War'], 'Bluray-1080p', 8.4, ['classic'], []],
  ['Sherlock Jr.', 1924, ['Comedy', 'Fantasy'], 'Bluray-1080p', 5.1, ['classic'], []],
  ['Safety Last!', 1923, ['Comedy', 'Romance'], 'Bluray-1080p', 7.6, ['classic'], []],
  ['The Kid', 1921, ['Comedy', 'Drama', 'Family'], 'Bluray-720p', 3.9, ['classic', 'family'], []],
  ['The Cabinet of Dr. Caligari', 1920, ['Horror', 'Mystery'], 'Bluray-1080p', 8.9, ['classic'], ['en.srt']],
  ['The Phantom of the Opera', 1925, ['Horror', 'Drama'], 'DVD', 4.3, [], []],
  ['Battleship Potemkin', 1925, ['Drama', 'History'], 'Bluray-1080p', 7.2, ['classic'], ['en.srt']],
  ['A Trip to the Moon', 1902, ['Adventure', 'Science Fiction'], 'WEBDL-1080p', 0.6, ['classic', 'short'], []],
  ['The Great Train Robbery', 1903, ['Western', 'Crime'], 'WEBDL-720p', 0.4, ['short'], []],
  ['The Most Dangerous Game', 1932, ['Thriller', 'Adventure'], 'Bluray-1080p', 6.8, [], []],
  ['Reefer Madness', 1936, ['Drama'], 'DVD', 1.9, [], []],
  ['His Girl Friday', 1940, ['Comedy', 'Romance'], 'Bluray-1080p', 10.3, ['classic'], ['en.srt']],
  ['Meet John Doe', 1941, ['Comedy', 'Drama'], 'Bluray-1080p', 11.7, [], []],
  ['Penny Serenade', 1941, ['Drama', 'Romance'], 'WEBDL-1080p', 4.8, [], []],
  ['Detour', 1945, ['Crime', 'Thriller'], 'Bluray-1080p', 6.1, ['noir'], []],
  ['Scarlet Street', 1945, ['Crime', 'Drama'], 'Bluray-1080p', 9.2, ['noir'], []],
  ['The Stranger', 1946, ['Thriller', 'Drama'], 'Bluray-2160p', 32.5, ['4k', 'noir'], ['en.srt', 'fr.srt']],
  ['D.O.A.', 1949, ['Crime', 'Mystery'], 'Bluray-1080p', 7.4, ['noir'], []],
  ["Father's Little Dividend", 1951, ['Comedy', 'Family'], 'DVD', 2.2, ['family'], []],
  ['Royal Wedding', 1951, ['Music', 'Romance'], 'WEBDL-1080p', 5.5, [], []],
  ['Kansas City Confidential', 1952, ['Crime', 'Thriller'], 'Bluray-1080p', 8.1, ['noir'], []],
  ['The Hitch-Hiker', 1953, ['Crime', 'Thriller'], 'Bluray-720p', 4.1, ['noir'], []],
  ['Plan 9 from Outer Space', 1957, ['Horror', 'Science Fiction'], 'DVD', 1.4, [], []],
  ['The Little Shop of Horrors', 1960, ['Comedy', 'Horror'], 'WEBDL-1080p', 3.6, [], []],
  ['Carnival of Souls', 1962, ['Horror', 'Mystery'], 'Bluray-1080p', 8.7, [], ['en.srt']],
  ['Charade', 1963, ['Comedy', 'Mystery', 'Romance'], 'Bluray-2160p', 38.9, ['4k'], ['en.srt']],
  ['The Last Man on Earth', 1964, ['Horror', 'Science Fiction'], 'Bluray-1080p', 7.9, [], []],
  ['Night of the Living Dead', 1968, ['Horror'], 'Bluray-2160p', 29.8, ['4k'], ['en.srt', 'es.srt']],
];
const MOVIE_TAGS = ['4k', 'classic', 'noir', 'family', 'short'];
const WATCHED_MOVIES = ['Nosferatu', 'The Kid', 'His Girl Friday', 'Detour', 'Charade', 'Plan 9 from Outer Space'];
const MOVIES_ON_DRIVE = ['The General', 'Sherlock Jr.', 'Detour'];
// Movies whose folder also holds featurettes: more than the one file Radarr imported.
const WITH_FEATURETTES = ['Metropolis', 'The Stranger', 'Charade', 'Night of the Living Dead'];
const FEATURETTE_SHARE = 0.15;

// [title, year, network, genres, runtime, tags, [episode count per season], GB per episode]
const SERIES = [
  ['Flash Gordon', 1954, 'DuMont', ['Science Fiction', 'Adventure'], 26, ['classic'], [13, 13, 13], 0.45],
  ['Sherlock Holmes', 1954, 'NBC', ['Crime', 'Mystery'], 26, ['classic'], [13, 13, 13], 0.5],
  ['The Cisco Kid', 1950, 'Syndication', ['Western'], 25, [], [10, 10, 10, 10], 0.6],
  ['One Step Beyond', 1959, 'ABC', ['Drama', 'Mystery'], 25, [], [8, 8], 1.1],
  ['Annie Oakley', 1954, 'Syndication', ['Western', 'Family'], 26, ['family'], [9, 9, 9], 0.4],
  ['Space Patrol', 1950, 'ABC', ['Science Fiction'], 15, [], [12], 0.3],
  ['The Lucy Show', 1962, 'CBS', ['Comedy'], 25, ['classic'], [10, 10], 1.4],
  ['Bonanza', 1959, 'NBC', ['Western', 'Drama'], 50, ['classic'], [8, 8, 8], 2.1],
  ['Dragnet', 1951, 'NBC', ['Crime', 'Drama'], 30, [], [6], 0.7],
  ['Captain Z-Ro', 1951, 'Syndication', ['Science Fiction', 'Family'], 15, ['family'], [6, 6], 0.25],
];
const SHOW_TAGS = ['classic', 'family'];
// [series title, season, episodes watched from the first]
const WATCHED_SEASONS = [
  ['Flash Gordon', 1, 13],
  ['Flash Gordon', 2, 5],
  ['Sherlock Holmes', 1, 13],
  ['Bonanza', 1, 8],
  ['Bonanza', 2, 3],
  ['The Lucy Show', 1, 4],
];
// [series title, season] whose episodes already lie on the drive
const SEASONS_ON_DRIVE = [
  ['Sherlock Holmes', 1],
  ['Space Patrol', 1],
];

const EPISODE_WORDS = [
  ['The', 'A', 'Return of the', 'Night of the', 'Case of the', 'Secret of the', 'Flight of the'],
  ['Silver', 'Hidden', 'Lost', 'Crimson', 'Last', 'Frozen', 'Stolen', 'Golden', 'Midnight', 'Broken'],
  ['Rider', 'Key', 'Signal', 'Canyon', 'Stranger', 'Comet', 'Witness', 'Harbour', 'Letter', 'Planet', 'Bargain'],
];
function episodeTitle(seriesIndex, season, episode) {
  const n = seriesIndex * 131 + season * 17 + episode * 7;
  const [a, b, c] = EPISODE_WORDS;
  return `${a[n % a.length]} ${b[(n >> 1) % b.length]} ${c[(n * 3 + seriesIndex) % c.length]}`;
}

const POSTER_COLOURS = ['#1f3a5f', '#4a2c5a', '#5c2a2a', '#24483a', '#5a4a1f', '#2a3f5c', '#3d2f4f', '#1f4f4f'];

// A 2:3 poster with the title and year, so that nothing is fetched from elsewhere.
export function posterSvg(title, year, index) {
  const colour = POSTER_COLOURS[index % POSTER_COLOURS.length];
  const words = title.split(' ');
  const lines = [];
  for (const word of words) {
    const last = lines.length - 1;
    if (last >= 0 && (lines[last] + ' ' + word).length <= 12) lines[last] += ' ' + word;
    else lines.push(word);
  }
  const top = 150 - lines.length * 14;
  const text = lines
    .map((line, i) => `<text x="100" y="${top + i * 30}" font-size="24">${escapeXml(line)}</text>`)
    .join('');
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="200" height="300" viewBox="0 0 200 300">` +
    `<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="${colour}"/>` +
    `<stop offset="1" stop-color="#0b0f17"/></linearGradient></defs>` +
    `<rect width="200" height="300" fill="url(#g)"/>` +
    `<rect x="10" y="10" width="180" height="280" fill="none" stroke="#ffffff33" stroke-width="2"/>` +
    `<g fill="#f2f4f8" font-family="sans-serif" font-weight="bold" text-anchor="middle">${text}</g>` +
    `<text x="100" y="262" fill="#c8cdd8" font-family="sans-serif" font-size="18" text-anchor="middle">${year}</text>` +
    `</svg>\n`
  );
}

const safeName = (text) => text.replace(/[<>:"/\\|?*]/g, '');
const pad = (n) => String(n).padStart(2, '0');

// A sparse file of the given size: it costs no disk until copied.
async function sparseFile(file, size) {
  await mkdir(path.dirname(file), { recursive: true });
  const handle = await open(file, 'w');
  try {
    await handle.truncate(size);
  } finally {
    await handle.close();
  }
}

const onDiskSize = (reported) => Math.max(1, Math.round(reported / SHRINK));

function buildMovies(radarrPort) {
  const tagIds = new Map(MOVIE_TAGS.map((label, index) => [label, index + 1]));
  return MOVIES.map(([title, year, genres, quality, gb, tags, extras], index) => {
    const id = index + 1;
    const folder = `${safeName(title)} (${year})`;
    const name = `${folder} ${quality}.mkv`;
    const size = Math.round(gb * GB);
    const featurette = WITH_FEATURETTES.includes(title) ? Math.round(size * FEATURETTE_SHARE) : 0;
    return {
      record: radarrMovie({
        id,
        title,
        year,
        genres,
        quality,
        tags: tags.map((tag) => tagIds.get(tag)),
        path: `${RADARR_ROOT}/${folder}/${name}`,
        size,
        sizeOnDisk: size + featurette,
        poster: `http://127.0.0.1:${radarrPort}/MediaCover/${id}/poster.svg`,
      }),
      folder,
      name,
      // As Radarr leaves them: after the movie's file, or after its folder (every other movie, the
      // first one included).
      extras: extras.map((suffix) => `${index % 2 === 0 ? folder : path.parse(name).name}.${suffix}`),
      featurette,
    };
  });
}

function buildSeries(sonarrPort) {
  const tagIds = new Map(SHOW_TAGS.map((label, index) => [label, index + 1]));
  let episodeId = 1;
  return SERIES.map(([title, year, network, genres, runtime, tags, seasons, gb], index) => {
    const id = index + 1;
    const folder = safeName(title);
    const size = Math.round(gb * GB);
    const episodes = seasons.flatMap((count, s) =>
      Array.from({ length: count }, (_, e) => {
        const [seasonNumber, episodeNumber] = [s + 1, e + 1];
        const episodeName = episodeTitle(index, seasonNumber, episodeNumber);
        const file = `${folder} - S${pad(seasonNumber)}E${pad(episodeNumber)} - ${safeName(episodeName)}.mkv`;
        return sonarrEpisode({
          id: episodeId++,
          seriesId: id,
          seasonNumber,
          episodeNumber,
          title: episodeName,
          runtime,
          path: `${SONARR_ROOT}/${folder}/Season ${pad(seasonNumber)}/${file}`,
          size,
        });
      }),
    );
    const record = sonarrSeries({
      id,
      title,
      year,
      network,
      genres,
      runtime,
      tags: tags.map((tag) => tagIds.get(tag)),
      seasons: seasons.map((count, s) => [s + 1, count, count * size]),
      poster: `http://127.0.0.1:${sonarrPort}/MediaCover/${id}/poster.svg`,
    });
    return { record, episodes };
  });
}

const posterRoutes = (items) =>
  items.map(({ id }) => ({
    path: `/MediaCover/${id}/poster.svg`,
    file: `poster_${id}.svg`,
    content_type: 'image/svg+xml',
    auth: false,
  }));

// Marks a folder as the demo's, so that only such a folder is ever emptied.
const MARKER = '.wayfold-demo';

async function clearDemoFolder(root) {
  const entries = await readdir(root).catch((error) => {
    if (error.code === 'ENOENT') return [];
    throw error;
  });
  if (entries.length === 0) return;
  const marked = await access(path.join(root, MARKER)).then(
    () => true,
    () => false,
  );
  if (!marked) throw new Error(`${root} is not empty and holds no demo library: choose another folder`);
  await rm(root, { recursive: true, force: true });
}

// Writes the demo into `root` (a fresh one each time) and returns what it holds.
export async function writeDemo(root, ports = DEMO_PORTS) {
  await clearDemoFolder(root);
  await mkdir(root, { recursive: true });
  await writeFile(path.join(root, MARKER), 'A demo library of Wayfold, rewritten at each start of the demo.\n');
  const data = path.join(root, 'servers');
  const source = path.join(root, 'library');
  const drive = path.join(root, 'drive');
  const config = path.join(root, 'config');
  for (const kind of ['radarr', 'sonarr', 'plex']) await mkdir(path.join(data, kind), { recursive: true });
  await mkdir(config, { recursive: true });
  const write = (relative, text) => writeFile(path.join(data, relative), text);
  const recorded = (relative) => copyFile(path.join(RECORDED, relative), path.join(data, relative));

  const movies = buildMovies(ports.radarr);
  const series = buildSeries(ports.sonarr);
  const seriesRecords = series.map(({ record }) => record);

  // Radarr
  await write(
    'radarr/routes.json',
    JSON.stringify([
      { path: '/api/v3/movie', file: 'movie.json' },
      { path: '/api/v3/tag', file: 'tag.json' },
      { path: '/api/v3/system/status', file: 'system_status.json' },
      ...posterRoutes(movies.map(({ record }) => record)),
    ]),
  );
  await write('radarr/movie.json', JSON.stringify(movies.map(({ record }) => record)));
  await write('radarr/tag.json', JSON.stringify(MOVIE_TAGS.map((label, index) => ({ id: index + 1, label }))));
  await recorded('radarr/system_status.json');
  for (const [index, { record }] of movies.entries())
    await write(`radarr/poster_${record.id}.svg`, posterSvg(record.title, record.year, index));

  // Sonarr
  await write('sonarr/routes.json', JSON.stringify([...sonarrRoutes(seriesRecords), ...posterRoutes(seriesRecords)]));
  await write('sonarr/series.json', JSON.stringify(seriesRecords));
  await write('sonarr/tag.json', JSON.stringify(SHOW_TAGS.map((label, index) => ({ id: index + 1, label }))));
  await recorded('sonarr/system_status.json');
  for (const [index, { record, episodes }] of series.entries()) {
    await write(`sonarr/episode_series_${record.id}.json`, JSON.stringify(episodes));
    await write(`sonarr/poster_${record.id}.svg`, posterSvg(record.title, record.year, index + 3));
  }

  // Plex
  await recorded('plex/routes.json');
  await recorded('plex/identity.xml');
  await recorded('plex/sections.xml');
  const tmdbOf = new Map(movies.map(({ record }) => [record.title, record.tmdbId]));
  await write('plex/movies_watched.xml', plexWatchedMovies(WATCHED_MOVIES.map((title) => tmdbOf.get(title))));
  await write('plex/shows_all.xml', plexShows(seriesRecords));
  const tvdbOf = new Map(seriesRecords.map(({ title, tvdbId }) => [title, tvdbId]));
  const watchedEpisodes = WATCHED_SEASONS.flatMap(([title, season, count]) =>
    Array.from({ length: count }, (_, e) => [tvdbOf.get(title), season, e + 1]),
  );
  await write('plex/episodes_watched.xml', plexWatchedEpisodes(watchedEpisodes));

  // The source folder and the drive
  let sourceBytes = 0;
  for (const { record, folder, name, extras, featurette } of movies) {
    const size = onDiskSize(record.movieFile.size);
    sourceBytes += size;
    await sparseFile(path.join(source, 'movies', folder, name), size);
    if (featurette)
      await sparseFile(path.join(source, 'movies', folder, 'Featurettes', 'Making of.mkv'), onDiskSize(featurette));
    for (const extra of extras)
      await writeFile(
        path.join(source, 'movies', folder, extra),
        `1\n00:00:01,000 --> 00:00:04,000\n${record.title}\n`,
      );
    if (MOVIES_ON_DRIVE.includes(record.title)) await sparseFile(path.join(drive, 'Movies', folder, name), size);
  }
  await mkdir(path.join(drive, 'Movies'), { recursive: true });
  await mkdir(path.join(drive, 'TV'), { recursive: true });
  let episodeCount = 0;
  for (const { record, episodes } of series) {
    for (const episode of episodes) {
      episodeCount += 1;
      const size = onDiskSize(episode.episodeFile.size);
      sourceBytes += size;
      const relative = path.posix.relative(SONARR_ROOT, episode.episodeFile.path);
      await sparseFile(path.join(source, 'tv', relative), size);
      if (SEASONS_ON_DRIVE.some(([title, season]) => title === record.title && season === episode.seasonNumber))
        await sparseFile(path.join(drive, 'TV', ...relative.split('/').slice(-3)), size);
    }
  }

  const settings = {
    plex: { host: '127.0.0.1', port: ports.plex, token: PLEX_TOKEN },
    sonarr: { host: '127.0.0.1', port: ports.sonarr, api_key: API_KEY, base_url: '' },
    radarr: { host: '127.0.0.1', port: ports.radarr, api_key: API_KEY, base_url: '' },
    storage: {
      movies_path: path.join(drive, 'Movies'),
      tv_path: path.join(drive, 'TV'),
      preserve_structure: true,
      skip_existing: true,
      hide_watched_default: true,
      radarr_remote_prefix: RADARR_ROOT,
      radarr_local_prefix: path.join(source, 'movies'),
      sonarr_remote_prefix: SONARR_ROOT,
      sonarr_local_prefix: path.join(source, 'tv'),
    },
  };
  await writeFile(path.join(config, 'config.json'), JSON.stringify(settings, null, 2) + '\n', { mode: 0o600 });

  return {
    root,
    data,
    source,
    drive,
    config,
    ports,
    movies: movies.length,
    moviesWatched: WATCHED_MOVIES.length,
    moviesOnDrive: MOVIES_ON_DRIVE.length,
    movieExtras: movies.reduce((sum, { extras }) => sum + extras.length, 0),
    moviesWithFeaturettes: WITH_FEATURETTES.length,
    series: series.length,
    seasons: seriesRecords.reduce((sum, { seasons }) => sum + seasons.length, 0),
    episodes: episodeCount,
    episodesWatched: watchedEpisodes.length,
    reportedBytes:
      movies.reduce((sum, { record }) => sum + record.movieFile.size, 0) +
      series.reduce((sum, { episodes }) => sum + episodes.reduce((s, e) => s + e.episodeFile.size, 0), 0),
    sourceBytes,
  };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [root, ...rest] = process.argv.slice(2);
  if (!root) {
    console.error('usage: demo-library.mjs DIR [--radarr-port N] [--sonarr-port N] [--plex-port N]');
    process.exit(2);
  }
  const ports = { ...DEMO_PORTS };
  for (let i = 0; i < rest.length; i += 2) {
    const name = rest[i].replace(/^--/, '').replace(/-port$/, '');
    const port = Number(rest[i + 1]);
    if (!(name in ports) || !Number.isInteger(port) || port < 1 || port > 65535) {
      console.error(`demo-library.mjs: bad option ${rest[i]} ${rest[i + 1] ?? ''}`);
      process.exit(2);
    }
    ports[name] = port;
  }
  const demo = await writeDemo(path.resolve(root), ports).catch((error) => {
    console.error(`demo-library.mjs: ${error.message}`);
    process.exit(1);
  });
  const gb = (bytes) => (bytes / GB).toFixed(0);
  console.log(
    `Demo library in ${demo.root}: ${demo.movies} movies (${demo.moviesWatched} watched, ${demo.moviesOnDrive} on the drive, ` +
      `${demo.moviesWithFeaturettes} with featurettes, ${demo.movieExtras} subtitle files), ` +
      `${demo.series} series with ${demo.seasons} seasons and ${demo.episodes} episodes (${demo.episodesWatched} watched); ` +
      `the servers report ${gb(demo.reportedBytes)} GB, the files take ${(demo.sourceBytes / MB).toFixed(0)} MB once copied`,
  );
}
