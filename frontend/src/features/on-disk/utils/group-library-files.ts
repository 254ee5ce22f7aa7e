import type { ScannedFile } from '@/types/api';
import { byName } from '@/utils/name-order';

export type LibraryMode = 'movies' | 'tv';

export interface LibraryFile {
  name: string;
  sizeBytes: number;
}

export interface LibrarySeason {
  name: string;
  sizeBytes: number;
  files: LibraryFile[];
}

export interface LibraryShow {
  name: string;
  sizeBytes: number;
  seasons: LibrarySeason[];
}

// "Show Name - S01E02 …" at the top of the TV folder: the shortest name before " - " and a code.
const EPISODE_NAME = /^(.+?) - [Ss](\d{2})[Ee]\d{2}/;

export function parseEpisodeFileName(name: string): { show: string; season: string } | null {
  const match = EPISODE_NAME.exec(name);
  if (!match) return null;
  return { show: match[1].trim(), season: `Season ${Number.parseInt(match[2], 10)}` };
}

// Where a file of the TV folder belongs: show folder / season folder (deeper folders count as the
// season), show folder alone ("Episodes"), or a loose file named after its show.
function placeOf(file: ScannedFile): { show: string; season: string } | null {
  const pieces = file.relativePath.replaceAll('\\', '/').split('/');
  if (pieces.length >= 3) return { show: pieces[0], season: pieces[1] };
  if (pieces.length === 2) return { show: pieces[0], season: 'Episodes' };
  return parseEpisodeFileName(file.name);
}

export function groupLibraryFiles(files: ScannedFile[], mode: 'movies'): ScannedFile[];
export function groupLibraryFiles(files: ScannedFile[], mode: 'tv'): LibraryShow[];
export function groupLibraryFiles(files: ScannedFile[], mode: LibraryMode): ScannedFile[] | LibraryShow[];
export function groupLibraryFiles(files: ScannedFile[], mode: LibraryMode): ScannedFile[] | LibraryShow[] {
  if (mode === 'movies') return files.toSorted(byName);
  const shows = new Map<string, { show: LibraryShow; seasons: Map<string, LibrarySeason> }>();
  for (const file of files) {
    const place = placeOf(file);
    if (!place) continue;
    let entry = shows.get(place.show);
    if (!entry) {
      entry = { show: { name: place.show, sizeBytes: 0, seasons: [] }, seasons: new Map() };
      shows.set(place.show, entry);
    }
    let season = entry.seasons.get(place.season);
    if (!season) {
      season = { name: place.season, sizeBytes: 0, files: [] };
      entry.seasons.set(place.season, season);
      entry.show.seasons.push(season);
    }
    season.files.push({ name: file.name, sizeBytes: file.sizeBytes });
    season.sizeBytes += file.sizeBytes;
    entry.show.sizeBytes += file.sizeBytes;
  }
  const tree = [...shows.values()].map(({ show }) => show).sort(byName);
  for (const show of tree) {
    show.seasons.sort(byName);
    for (const season of show.seasons) season.files.sort(byName);
  }
  return tree;
}
