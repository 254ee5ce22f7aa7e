import type { MovieRecord } from '@/types/api';

export type SortKey = 'title' | 'year' | 'size';

export interface MovieFilters {
  hideWatched: boolean;
  watched: Set<number>;
  search: string;
  genre: string;
  // The tag select's value: a tag id as text, or empty for all.
  tag: string;
  // Leaves out the movies found on the drive; without an answer from the drive, nothing.
  hideOnDrive?: boolean;
  onDrive?: Set<number> | null;
}

// Distinct genres in plain code-unit order (capitals before small letters).
export function genreList(movies: MovieRecord[]): string[] {
  const genres = new Set<string>();
  for (const movie of movies) for (const genre of movie.genres ?? []) genres.add(genre);
  return [...genres].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

const COMPARE: Record<SortKey, (a: MovieRecord, b: MovieRecord) => number> = {
  // V8 compares faster through localeCompare than through an Intl.Collator of the same locale.
  title: (a, b) => a.title.localeCompare(b.title),
  year: (a, b) => b.year - a.year,
  size: (a, b) => b.fileSizeBytes - a.fileSizeBytes,
};

// A stable sort of a copy. Sorting the whole catalogue once and filtering that gives the same list
// as filtering first, and spares a sort on every keystroke in the search box.
export const sortMovies = (movies: MovieRecord[], key: SortKey) => movies.toSorted(COMPARE[key]);

export function filterMovies(
  sorted: MovieRecord[],
  { hideWatched, watched, search, genre, tag, hideOnDrive = false, onDrive = null }: MovieFilters,
) {
  const needle = search.toLowerCase();
  const tagId = tag === '' ? null : Number(tag);
  return sorted.filter(
    (movie) =>
      !(hideWatched && watched.has(movie.tmdbId)) &&
      !(hideOnDrive && onDrive?.has(movie.id)) &&
      (needle === '' || movie.title.toLowerCase().includes(needle)) &&
      (genre === '' || (movie.genres ?? []).includes(genre)) &&
      (tagId === null || (movie.tags ?? []).includes(tagId)),
  );
}
