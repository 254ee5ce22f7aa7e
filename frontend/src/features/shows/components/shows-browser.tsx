import { useCallback, useEffect, useMemo, useRef, useState } from 'react';

import { CatalogueError } from '@/components/ui/catalogue-error';
import { Spinner } from '@/components/ui/spinner';
import type { CardMemory } from '@/features/shows/components/show-card';
import { ShowList } from '@/features/shows/components/show-list';
import { ShowsToolbar, type ShowsToolbarFilters } from '@/features/shows/components/shows-toolbar';
import { filterShows, sortShows } from '@/features/shows/utils/show-values';
import { api } from '@/lib/api';
import { type SeasonSelection, useAppStore } from '@/stores/app-store';
import type { EpisodeRecord, ShowRecord, TagRecord } from '@/types/api';
import type { AppConfig } from '@/types/settings';

interface ShowsBrowserProps {
  config: AppConfig;
}

const INITIAL_FILTERS: ShowsToolbarFilters = { search: '', sort: 'title', tag: '', minSize: '' };

// The queue's selections by series, in queue order.
function selectionsBySeries(seasons: SeasonSelection[]) {
  const bySeries = new Map<number, SeasonSelection[]>();
  for (const selection of seasons) {
    const list = bySeries.get(selection.seriesId);
    if (list) list.push(selection);
    else bySeries.set(selection.seriesId, [selection]);
  }
  return bySeries;
}

// Which episodes of the whole catalogue are on the drive, asked once the series are there and
// again whenever the drive changes (a batch ended, a delete was done) or the storage settings do.
function useShowsOnDrive(loaded: boolean, storage: AppConfig['storage']) {
  const driveRevision = useAppStore((state) => state.driveRevision);
  useEffect(() => {
    if (!loaded || !storage.tv_path) return;
    let current = true;
    const { setShowsOnDrive } = useAppStore.getState();
    api.getShowsOnDrive().then(
      (answer) => current && setShowsOnDrive(answer),
      () => current && setShowsOnDrive(null),
    );
    return () => {
      current = false;
    };
  }, [loaded, storage, driveRevision]);
}

// The Sonarr catalogue as expandable cards whose seasons go into the copy queue.
export function ShowsBrowser({ config }: ShowsBrowserProps) {
  const shows = useAppStore((state) => state.shows);
  const queuedSeasons = useAppStore((state) => state.queue.seasons);
  const onDrive = useAppStore((state) => state.showsOnDrive);
  const [hideOnDrive, setHideOnDrive] = useState(false);

  const [loading, setLoading] = useState(() => useAppStore.getState().shows.length === 0);
  const [error, setError] = useState<unknown>(null);
  const [tags, setTags] = useState<TagRecord[]>([]);
  const [filters, setFilters] = useState(INITIAL_FILTERS);
  const [episodes, setEpisodes] = useState<Record<number, EpisodeRecord[]>>({});
  // Requests in flight by series, so that an expansion and a quick selection ask only once.
  const pending = useRef(new Map<number, Promise<EpisodeRecord[]>>());
  const held = useRef(episodes);
  // Seasons picked while their episodes load, by "<series>-<season>": a click meanwhile takes the
  // pick back, so the toggle follows every click.
  const picking = useRef(new Set<string>());
  const [memory] = useState(() => new Map<number, CardMemory>());
  // Applied in the same render, as in the movies tab: a deferred copy could fall behind for good.
  const search = filters.search;
  useShowsOnDrive(shows.length > 0, config.storage);

  const load = useCallback(async (refresh: boolean) => {
    setLoading(true);
    setError(null);
    try {
      useAppStore.getState().setShows(await api.getShows(refresh));
    } catch (failure) {
      setError(failure ?? new Error('Unknown failure'));
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    api.getShowTags().then(setTags, () => {});
  }, []);

  useEffect(() => {
    // The loading flag shows the request that starts here.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    if (shows.length === 0) void load(false);
  }, [shows.length, load]);

  // The series' episodes, asked of the backend once for the view's life; a failure is not kept.
  const episodesOf = useCallback((seriesId: number): Promise<EpisodeRecord[]> => {
    const known = held.current[seriesId];
    if (known) return Promise.resolve(known);
    let request = pending.current.get(seriesId);
    if (!request) {
      request = api.getEpisodes(seriesId).then((list) => {
        held.current = { ...held.current, [seriesId]: list };
        setEpisodes(held.current);
        return list;
      });
      request.finally(() => pending.current.delete(seriesId)).catch(() => {});
      pending.current.set(seriesId, request);
    }
    return request;
  }, []);

  const onExpand = useCallback((seriesId: number) => void episodesOf(seriesId).catch(() => {}), [episodesOf]);

  const onSeasonToggle = useCallback(
    async (show: ShowRecord, seasonNumber: number, unwatchedOnly: boolean) => {
      const { queue, addSeason, removeSeason } = useAppStore.getState();
      const key = `${show.id}-${seasonNumber}`;
      if (picking.current.delete(key)) return;
      if (queue.seasons.some((entry) => entry.seriesId === show.id && entry.seasonNumber === seasonNumber)) {
        removeSeason(show.id, seasonNumber);
        return;
      }
      picking.current.add(key);
      const list = await episodesOf(show.id).catch((): EpisodeRecord[] => []);
      if (!picking.current.delete(key)) return;
      addSeason({
        seriesId: show.id,
        seriesTitle: show.title,
        tvdbId: show.tvdbId,
        seasonNumber,
        unwatchedOnly,
        episodes: list.filter((episode) => episode.seasonNumber === seasonNumber),
      });
    },
    [episodesOf],
  );

  const sorted = useMemo(() => sortShows(shows, filters.sort), [shows, filters.sort]);
  const shared = useMemo(
    () => ({ search, tag: filters.tag, minSize: filters.minSize, onDrive }),
    [search, filters.tag, filters.minSize, onDrive],
  );
  const visible = useMemo(() => filterShows(sorted, { ...shared, hideOnDrive }), [sorted, shared, hideOnDrive]);
  const onDriveHiddenCount = useMemo(
    () => (hideOnDrive ? filterShows(sorted, shared).length - visible.length : 0),
    [sorted, shared, hideOnDrive, visible.length],
  );
  const selections = useMemo(() => selectionsBySeries(queuedSeasons), [queuedSeasons]);

  let body;
  if (loading) {
    body = (
      <p className="p-6 text-muted">
        <Spinner /> Loading shows from Sonarr… (first load may take a moment)
      </p>
    );
  } else if (error !== null) {
    body = <CatalogueError failure={error} server="Sonarr" onRetry={() => void load(false)} />;
  } else {
    body = (
      <>
        <ShowsToolbar
          filters={filters}
          onFiltersChange={(change) => setFilters((current) => ({ ...current, ...change }))}
          tags={tags}
          visibleCount={visible.length}
          selectedCount={queuedSeasons.length}
          hideOnDrive={hideOnDrive}
          onDriveHiddenCount={onDriveHiddenCount}
          onHideOnDriveChange={setHideOnDrive}
          onRefresh={() => void load(true)}
        />
        <ShowList
          shows={visible}
          selections={selections}
          episodes={episodes}
          onSeasonToggle={onSeasonToggle}
          onExpand={onExpand}
          storageConfig={config.storage}
          memory={memory}
        />
      </>
    );
  }

  return (
    <section aria-label="📺 TV Shows" className="flex h-full min-h-0 flex-col">
      {body}
    </section>
  );
}
