import { memo, useCallback, useEffect, useMemo, useState } from 'react';

import { DiskMark } from '@/features/shows/components/disk-mark';
import { Poster } from '@/features/shows/components/poster';
import { SeasonRow } from '@/features/shows/components/season-row';
import { TopUp } from '@/features/shows/components/top-up';
import { byEpisode, countText, driveText, showRuntime } from '@/features/shows/utils/show-values';
import { type SeasonSelection, useAppStore } from '@/stores/app-store';
import type { EpisodeRecord, ShowRecord } from '@/types/api';
import type { StorageConfig } from '@/types/settings';
import { cn } from '@/utils/cn';
import { episodeItemId } from '@/utils/copy-items';
import { formatDuration, seasonCode } from '@/utils/format';

// What a card remembers while the list has scrolled it out of the page.
export interface CardMemory {
  expanded: boolean;
  unwatchedOnly: Record<number, boolean>;
}

interface ShowCardProps {
  show: ShowRecord;
  selectedSeasons: SeasonSelection[];
  episodes: Record<number, EpisodeRecord[]>;
  onSeasonToggle: (show: ShowRecord, seasonNumber: number, unwatchedOnly: boolean) => void;
  onExpand: (seriesId: number) => void;
  storageConfig: StorageConfig;
  memory: Map<number, CardMemory>;
  // Whether the header holds the list's one Tab stop.
  tabStop?: boolean;
}

function subtitle(show: ShowRecord, runtime: number) {
  let text = show.network ?? '';
  if (show.network && show.year) text += ' · ';
  if (show.year) text += show.year;
  const count = show.seasons.length;
  if (count > 0) text += ` · ${count} season${count > 1 ? 's' : ''}`;
  if (runtime > 0) text += ` · ${formatDuration(runtime)} total`;
  return text;
}

// Which of the show's loaded episodes are in the TV folder, by item id, from the catalogue's answer.
function useEpisodeDiskMarks(episodes: EpisodeRecord[] | undefined) {
  const onDrive = useAppStore((state) => state.episodesOnDrive);
  return useMemo(() => {
    const marks: Record<string, boolean> = {};
    for (const episode of episodes ?? []) if (onDrive.has(episode.id)) marks[episodeItemId(episode.id)] = true;
    return marks;
  }, [episodes, onDrive]);
}

function ShowCardView({
  show,
  selectedSeasons,
  episodes,
  onSeasonToggle,
  onExpand,
  storageConfig,
  memory,
  tabStop = true,
}: ShowCardProps) {
  const remembered = memory.get(show.id);
  const [expanded, setExpanded] = useState(remembered?.expanded ?? false);
  const [unwatchedOnly, setUnwatchedOnly] = useState(remembered?.unwatchedOnly ?? {});
  const watchedEpisodes = useAppStore((state) => state.watchedEpisodes);
  const loaded = episodes[show.id];
  const marks = useEpisodeDiskMarks(loaded);
  // The card's mark: from its episodes once loaded, from the catalogue's counts before.
  const counted = useAppStore((state) => state.showsOnDrive[show.id]);
  const onDrive = loaded ? driveText(loaded, marks) : counted ? countText(counted.present, counted.total) : null;
  // "Unwatched only" starts as the "Hide watched by default" setting says.
  const byDefault = storageConfig.hide_watched_default ?? true;

  useEffect(() => {
    memory.set(show.id, { expanded, unwatchedOnly });
  }, [memory, show.id, expanded, unwatchedOnly]);

  const selectedNumbers = selectedSeasons.map(({ seasonNumber }) => seasonNumber).sort((a, b) => a - b);
  const selectionOf = (seasonNumber: number) =>
    selectedSeasons.find((selection) => selection.seasonNumber === seasonNumber);
  // A queued season shows what its copy will take; the card's choice holds for the next pick.
  const choice = (seasonNumber: number) =>
    selectionOf(seasonNumber)?.unwatchedOnly ?? unwatchedOnly[seasonNumber] ?? byDefault;

  const onToggle = useCallback(
    (seasonNumber: number) => onSeasonToggle(show, seasonNumber, unwatchedOnly[seasonNumber] ?? byDefault),
    [onSeasonToggle, show, unwatchedOnly, byDefault],
  );
  const onEpisodeToggle = useCallback(
    (seasonNumber: number, episode: EpisodeRecord) => {
      const { queue, setSeasonEpisodes } = useAppStore.getState();
      const queued = queue.seasons.find(
        (selection) => selection.seriesId === show.id && selection.seasonNumber === seasonNumber,
      );
      if (!queued) return;
      const ticked = queued.episodes.some(({ id }) => id === episode.id);
      setSeasonEpisodes(
        show.id,
        seasonNumber,
        ticked ? queued.episodes.filter(({ id }) => id !== episode.id) : byEpisode([...queued.episodes, episode]),
      );
    },
    [show.id],
  );
  // The switch also changes a queued season, so that the row never says other than the copy does.
  const onUnwatchedToggle = useCallback(
    (seasonNumber: number) => {
      const { queue, setSeasonUnwatchedOnly } = useAppStore.getState();
      const queued = queue.seasons.find(
        (selection) => selection.seriesId === show.id && selection.seasonNumber === seasonNumber,
      );
      const next = !(queued?.unwatchedOnly ?? unwatchedOnly[seasonNumber] ?? byDefault);
      setUnwatchedOnly((current) => ({ ...current, [seasonNumber]: next }));
      if (queued) setSeasonUnwatchedOnly(show.id, seasonNumber, next);
    },
    [show.id, unwatchedOnly, byDefault],
  );

  return (
    <article
      aria-label={show.title}
      className={cn(
        'overflow-hidden rounded-card border-2 bg-surface',
        selectedNumbers.length > 0 ? 'border-accent' : 'border-transparent',
      )}
    >
      <button
        type="button"
        data-show-id={show.id}
        tabIndex={tabStop ? 0 : -1}
        aria-expanded={expanded}
        onClick={() => {
          if (!expanded) onExpand(show.id);
          setExpanded(!expanded);
        }}
        className="focus-ring-inset flex w-full items-center gap-3.5 rounded-t-[10px] px-4 py-3 text-left hover:bg-line"
      >
        <Poster url={show.posterUrl} className="h-[72px] w-12 text-2xl" />
        <span className="min-w-0 flex-1">
          <span className="line-clamp-2 font-bold" title={show.title}>
            {show.title}
            <DiskMark text={onDrive} />
          </span>
          <span className="block truncate text-small text-muted">{subtitle(show, showRuntime(show, loaded))}</span>
        </span>
        {selectedNumbers.length > 0 ? (
          <span className="shrink-0 rounded-full bg-pill px-2.5 py-1 text-caption font-semibold text-accent-text">
            {selectedNumbers.map(seasonCode).join(', ')}
          </span>
        ) : (
          <span className="shrink-0 rounded-full bg-line px-2.5 py-1 text-caption text-dim">Nothing selected</span>
        )}
        <span aria-hidden="true" className={cn('text-dim transition-transform', expanded && 'rotate-180')}>
          ▼
        </span>
      </button>
      {expanded && (
        <div className="flex flex-col gap-2 border-t border-line px-4 py-3">
          {show.seasons.map((season) => (
            <SeasonRow
              key={season.seasonNumber}
              show={show}
              season={season}
              selected={selectedNumbers.includes(season.seasonNumber)}
              picked={selectionOf(season.seasonNumber)?.episodes}
              unwatchedOnly={choice(season.seasonNumber)}
              episodes={episodes}
              watchedEpisodes={watchedEpisodes}
              onToggle={onToggle}
              onUnwatchedToggle={onUnwatchedToggle}
              onEpisodeToggle={onEpisodeToggle}
              fmtDuration={formatDuration}
              episodeDiskStatus={marks}
            />
          ))}
          {loaded && storageConfig.tv_path && (
            <TopUp show={show} episodes={loaded} onDrive={marks} storage={storageConfig} />
          )}
        </div>
      )}
    </article>
  );
}

const sameSelections = (a: SeasonSelection[], b: SeasonSelection[]) =>
  a.length === b.length && a.every((selection, index) => selection === b[index]);

// Another show's episodes arriving, or another show's season being picked, leaves this card alone.
export const ShowCard = memo(
  ShowCardView,
  (before, after) =>
    before.show === after.show &&
    sameSelections(before.selectedSeasons, after.selectedSeasons) &&
    before.episodes[before.show.id] === after.episodes[after.show.id] &&
    before.onSeasonToggle === after.onSeasonToggle &&
    before.onExpand === after.onExpand &&
    before.storageConfig === after.storageConfig &&
    before.memory === after.memory &&
    before.tabStop === after.tabStop,
);
