import { useCallback, useEffect, useMemo, useRef, useState } from 'react';

import { CatalogueError } from '@/components/ui/catalogue-error';
import { Spinner } from '@/components/ui/spinner';
import { MovieGrid } from '@/features/movies/components/movie-grid';
import { MoviesToolbar, type ToolbarFilters } from '@/features/movies/components/movies-toolbar';
import { filterMovies, genreList, sortMovies } from '@/features/movies/utils/visible-movies';
import { api } from '@/lib/api';
import { useAppStore } from '@/stores/app-store';
import type { MovieRecord, TagRecord } from '@/types/api';
import type { StorageConfig } from '@/types/settings';

const INITIAL_FILTERS: ToolbarFilters = { search: '', genre: '', sort: 'title', tag: '' };

// Which movies are on the drive, as the backend answers for the whole catalogue; an answer that a
// later question overtook is dropped. A failed answer leaves the cards unmarked rather than marked
// wrongly.
let onDriveAsked = 0;
function askMoviesOnDrive() {
  const asked = ++onDriveAsked;
  const { setMoviesOnDrive } = useAppStore.getState();
  api.getMoviesOnDrive().then(
    ({ on_drive }) => asked === onDriveAsked && setMoviesOnDrive(on_drive),
    () => asked === onDriveAsked && setMoviesOnDrive(null),
  );
}

// Asked again whenever the drive changes (a batch ended, a delete was done) or the storage settings
// do, and when the tab is shown with the catalogue already loaded; a load asks by itself.
function useMoviesOnDrive(storage: StorageConfig | undefined) {
  const driveRevision = useAppStore((state) => state.driveRevision);
  useEffect(() => {
    if (useAppStore.getState().movies.length > 0) askMoviesOnDrive();
  }, [storage, driveRevision]);
}

// The Radarr catalogue as a poster grid; also loads Plex's watched state for the whole page.
export function MoviesBrowser({ storage }: { storage?: StorageConfig }) {
  const movies = useAppStore((state) => state.movies);
  const watchedMovies = useAppStore((state) => state.watchedMovies);
  const queuedMovies = useAppStore((state) => state.queue.movies);
  const hideWatched = useAppStore((state) => state.hideWatched);
  const setHideWatched = useAppStore((state) => state.setHideWatched);
  const onDrive = useAppStore((state) => state.moviesOnDrive);
  const [hideOnDrive, setHideOnDrive] = useState(false);

  const [loading, setLoading] = useState(() => useAppStore.getState().movies.length === 0);
  const [error, setError] = useState<unknown>(null);
  const [tags, setTags] = useState<TagRecord[]>([]);
  const [filters, setFilters] = useState(INITIAL_FILTERS);
  // The grid follows the search text in the same render: it paints only the rows in sight, so a
  // keystroke costs little, and a deferred copy of the text could fall behind for good while
  // other updates keep the page busy.
  const search = filters.search;
  const sectionRef = useRef<HTMLElement>(null);
  // Enter in the search box moves on to the grid's tab stop, once the grid shows the search typed.
  const [gridWanted, setGridWanted] = useState(false);
  useEffect(() => {
    if (!gridWanted) return;
    sectionRef.current?.querySelector<HTMLElement>('[role="grid"] [tabindex="0"]')?.focus();
    // The request is answered at once or never: an empty grid has no stop to take it.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setGridWanted(false);
  }, [gridWanted]);
  useMoviesOnDrive(storage);

  const load = useCallback(async (refresh: boolean) => {
    setLoading(true);
    setError(null);
    try {
      const [list, watched] = await Promise.all([api.getMovies(refresh), api.getWatched()]);
      // Asked before the grid's first render, so that the marks follow the cards the sooner; an
      // empty catalogue has nothing to mark.
      if (list.length > 0) askMoviesOnDrive();
      const { setMovies, setWatched } = useAppStore.getState();
      setMovies(list);
      setWatched(watched);
    } catch (failure) {
      setError(failure ?? new Error('Unknown failure'));
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    api.getMovieTags().then(setTags, () => {});
  }, []);

  useEffect(() => {
    // The loading flag shows the request that starts here.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    if (movies.length === 0) void load(false);
  }, [movies.length, load]);

  // One function for the view's life, so that selecting a movie renders only its own card again.
  const onToggle = useCallback((movie: MovieRecord) => {
    const { isMovieSelected, addMovie, removeMovie } = useAppStore.getState();
    if (isMovieSelected(movie.id)) removeMovie(movie.id);
    else addMovie(movie);
  }, []);

  const genres = useMemo(() => genreList(movies), [movies]);
  const sorted = useMemo(() => sortMovies(movies, filters.sort), [movies, filters.sort]);
  const shared = useMemo(
    () => ({ watched: watchedMovies, onDrive, search, genre: filters.genre, tag: filters.tag }),
    [watchedMovies, onDrive, search, filters.genre, filters.tag],
  );
  const visible = useMemo(
    () => filterMovies(sorted, { ...shared, hideWatched, hideOnDrive }),
    [sorted, shared, hideWatched, hideOnDrive],
  );
  // What each filter leaves out of what the other filters let through.
  const hiddenCount = useMemo(
    () =>
      hideWatched ? filterMovies(sorted, { ...shared, hideWatched: false, hideOnDrive }).length - visible.length : 0,
    [sorted, shared, hideWatched, hideOnDrive, visible.length],
  );
  const onDriveHiddenCount = useMemo(
    () =>
      hideOnDrive ? filterMovies(sorted, { ...shared, hideWatched, hideOnDrive: false }).length - visible.length : 0,
    [sorted, shared, hideWatched, hideOnDrive, visible.length],
  );
  const selectedIds = useMemo(() => new Set(queuedMovies.map(({ id }) => id)), [queuedMovies]);

  let body;
  if (loading) {
    body = (
      <p className="p-6 text-muted">
        <Spinner /> Loading movies from Radarr… (first load may take a moment)
      </p>
    );
  } else if (error !== null) {
    body = <CatalogueError failure={error} server="Radarr" onRetry={() => void load(false)} />;
  } else {
    body = (
      <>
        <MoviesToolbar
          filters={filters}
          onFiltersChange={(change) => setFilters((current) => ({ ...current, ...change }))}
          genres={genres}
          tags={tags}
          visibleCount={visible.length}
          selectedCount={queuedMovies.length}
          hideWatched={hideWatched}
          hiddenCount={hiddenCount}
          onHideWatchedChange={setHideWatched}
          hideOnDrive={hideOnDrive}
          onDriveHiddenCount={onDriveHiddenCount}
          onHideOnDriveChange={setHideOnDrive}
          onRefresh={() => void load(true)}
          onSearchEnter={() => setGridWanted(true)}
        />
        <MovieGrid
          movies={visible}
          selectedIds={selectedIds}
          watchedIds={watchedMovies}
          onDriveIds={onDrive}
          onToggle={onToggle}
        />
      </>
    );
  }

  return (
    <section ref={sectionRef} aria-label="🎬 Movies" className="flex h-full min-h-0 flex-col">
      {body}
    </section>
  );
}
