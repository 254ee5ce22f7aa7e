import { memo } from 'react';

import { DiskMark } from '@/features/shows/components/disk-mark';
import { Poster } from '@/features/shows/components/poster';
import { byEpisode, driveText, isWatched, seasonHolding, seasonValues } from '@/features/shows/utils/show-values';
import type { EpisodeRecord, SeasonRecord, ShowRecord } from '@/types/api';
import { episodeItemId } from '@/utils/copy-items';
import { cn } from '@/utils/cn';
import { episodeCode, seasonEpisodeCode } from '@/utils/format';
import { plural } from '@/utils/plural';

interface SeasonRowProps {
  show: ShowRecord;
  season: SeasonRecord;
  selected: boolean;
  // The queued episodes of a selected season; fewer than the season's when only some were picked.
  picked?: EpisodeRecord[];
  unwatchedOnly: boolean;
  episodes: Record<number, EpisodeRecord[]>;
  watchedEpisodes: Set<string>;
  onToggle: (seasonNumber: number) => void;
  onUnwatchedToggle: (seasonNumber: number) => void;
  // Ticks one episode of a queued season off, or on again.
  onEpisodeToggle: (seasonNumber: number, episode: EpisodeRecord) => void;
  fmtDuration: (minutes: number | undefined) => string;
  episodeDiskStatus: Record<string, boolean>;
}

export const SeasonRow = memo(function SeasonRow({
  show,
  season,
  selected,
  picked,
  unwatchedOnly,
  episodes,
  watchedEpisodes,
  onToggle,
  onUnwatchedToggle,
  onEpisodeToggle,
  fmtDuration,
  episodeDiskStatus,
}: SeasonRowProps) {
  const { seasonNumber } = season;
  const loaded = episodes[show.id];
  const values = seasonValues(show, seasonNumber, season.episodeFileCount, loaded, watchedEpisodes);
  const all = byEpisode(values.episodes);
  const pickedIds = picked && new Set(picked.map(({ id }) => id));
  const partial = picked !== undefined && picked.length < all.length;
  // What the copy would take: the unwatched episodes or all of them, and of a pick only those ticked.
  const candidates = all.filter((episode) => !unwatchedOnly || !isWatched(show, episode, watchedEpisodes));
  const taken = pickedIds ? candidates.filter(({ id }) => pickedIds.has(id)) : candidates;
  const holding = seasonHolding(
    season,
    loaded ? values : null,
    taken,
    partial ? 'picked' : unwatchedOnly ? 'unwatched' : 'all',
  );
  const runtime = fmtDuration(values.runtime);
  const onDrive = loaded ? driveText(all, episodeDiskStatus) : null;
  const name = [
    `Season ${seasonNumber}`,
    ...(onDrive ? [onDrive] : []),
    ...holding.split(' · '),
    ...(runtime ? [runtime] : []),
  ].join(', ');

  return (
    <div
      role="group"
      aria-label={`Season ${seasonNumber}`}
      className={cn('rounded-control border-[1.5px] bg-panel', selected ? 'border-accent' : 'border-line')}
    >
      <div className="flex items-center gap-3 rounded-control px-3 py-2 hover:bg-surface">
        <button
          type="button"
          aria-pressed={selected}
          aria-label={name}
          onClick={() => onToggle(seasonNumber)}
          className="flex min-w-0 flex-1 items-center gap-3 text-left"
        >
          <span
            aria-hidden="true"
            className={cn(
              'flex size-5 shrink-0 items-center justify-center rounded-[5px] border-2 text-tiny font-bold text-white',
              selected ? 'border-accent bg-accent' : 'border-off',
            )}
          >
            {selected && '✓'}
          </span>
          <Poster url={show.posterUrl} className="h-[54px] w-9 text-lg" />
          <span className="min-w-0 flex-1">
            <span className="block truncate font-semibold">
              Season {seasonNumber}
              <DiskMark text={onDrive} />
            </span>{' '}
            <span className="block truncate text-small text-muted" title={holding}>
              {holding}
              {runtime && ` · ${runtime}`}
            </span>
          </span>
        </button>
        <button
          type="button"
          role="switch"
          aria-checked={unwatchedOnly}
          aria-label={`Unwatched only, Season ${seasonNumber}`}
          onClick={() => onUnwatchedToggle(seasonNumber)}
          className="flex shrink-0 items-center gap-2 rounded-full border border-line-strong px-2.5 py-1 text-caption text-muted"
        >
          Unwatched only
          <span
            aria-hidden="true"
            className={cn('relative h-3.5 w-6 rounded-full', unwatchedOnly ? 'bg-accent' : 'bg-off')}
          >
            <span
              className={cn(
                'absolute top-0.5 size-2.5 rounded-full bg-white transition-[left]',
                unwatchedOnly ? 'left-3' : 'left-0.5',
              )}
            />
          </span>
        </button>
      </div>
      {selected && loaded && (
        <div className="border-t border-line px-3 py-2 text-small">
          <div className="flex justify-between">
            <span>
              <b className="text-accent-text">{taken.length}</b> of {plural(all.length, 'episode')} to copy
            </span>
            <span className="text-muted">{values.watched} watched</span>
          </div>
          <div aria-hidden="true" className="my-1.5 h-1 overflow-hidden rounded-full bg-field">
            <div className="h-full bg-accent" style={{ width: `${values.watchedShare}%` }} />
          </div>
          <ul aria-label={`Season ${seasonNumber} episodes`}>
            {candidates.map((episode) => {
              const code = seasonEpisodeCode(episode.seasonNumber, episode.episodeNumber);
              const watched = isWatched(show, episode, watchedEpisodes);
              return (
                <li key={episode.id} className="text-caption">
                  {/* A box per episode: ticked off, it stays in the list to be ticked on again. Rows
                      of 24 px keep each box a target of its own. */}
                  <label className="flex min-h-6 items-center gap-2">
                    <input
                      type="checkbox"
                      data-episode={code}
                      checked={pickedIds?.has(episode.id) ?? true}
                      onChange={() => onEpisodeToggle(seasonNumber, episode)}
                      className="size-4 shrink-0 accent-accent"
                    />
                    <span className="text-dim">{episodeCode(episode.episodeNumber)}</span>
                    <span className="min-w-0 flex-1 truncate" title={episode.title}>
                      {episode.title}
                    </span>
                    {watched && <span className="text-success-text">Watched</span>}
                    {episodeDiskStatus[episodeItemId(episode.id)] === true && (
                      <span className="text-accent-text">On the drive</span>
                    )}
                    {episode.runtimeMinutes > 0 && (
                      <span className="text-dim">{fmtDuration(episode.runtimeMinutes)}</span>
                    )}
                  </label>
                </li>
              );
            })}
          </ul>
        </div>
      )}
    </div>
  );
});
