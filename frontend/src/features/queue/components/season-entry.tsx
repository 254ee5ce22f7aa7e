import { PreflightNotes } from '@/features/queue/components/preflight-notes';
import { ProgressBar, statusTone } from '@/features/queue/components/progress-line';
import { MissingNote, RemoveButton } from '@/features/queue/components/movie-entry';
import { convertingText, seasonConversionNotes } from '@/features/queue/utils/conversion';
import { type ProgressEntry, type SeasonSelection, useAppStore, watchedEpisodeKey } from '@/stores/app-store';
import type { ItemConversion } from '@/types/api';
import { episodeItemId } from '@/utils/copy-items';
import { cn } from '@/utils/cn';
import { episodeCode, formatSize, seasonEpisodeCode, sentence } from '@/utils/format';
import { plural } from '@/utils/plural';

interface SeasonEntryProps {
  selection: SeasonSelection;
  // What the copy writes for an item, as the backend found it.
  itemBytes: (id: string) => number;
  // Item id -> source path, for sources the backend found no file to read at.
  missing: Record<string, string>;
  subtitles: Record<string, number>;
  // Item id -> what the batch's quality makes of it.
  conversions: Record<string, ItemConversion>;
  onDisk: Record<string, boolean>;
  progress: Record<string, ProgressEntry>;
  warnings?: Record<string, string[]>;
  onRemove: (seriesId: number, seasonNumber: number) => void;
  // While a batch runs, entries stay.
  locked?: boolean;
}

export function SeasonEntry({
  selection,
  itemBytes,
  missing,
  subtitles,
  conversions,
  onDisk,
  progress,
  warnings = {},
  onRemove,
  locked = false,
}: SeasonEntryProps) {
  const { seriesId, seriesTitle, tvdbId, seasonNumber, unwatchedOnly } = selection;
  const watchedEpisodes = useAppStore((state) => state.watchedEpisodes);
  const { episodes } = selection;
  // What the batch will copy: an "unwatched only" season leaves out the episodes watched now.
  const taken = unwatchedOnly
    ? episodes.filter(
        (episode) => !watchedEpisodes.has(watchedEpisodeKey(tvdbId, episode.seasonNumber, episode.episodeNumber)),
      )
    : episodes;
  const toCopy = taken.length;
  const takenIds = taken.map(({ id }) => episodeItemId(id));
  const bytes = takenIds.reduce((sum, id) => sum + itemBytes(id), 0);
  const subtitleCount = takenIds.reduce((sum, id) => sum + (subtitles[id] ?? 0), 0);
  const ids = episodes.map(({ id }) => episodeItemId(id));
  const notes = episodes.flatMap((episode, index) =>
    progress[ids[index]]
      ? []
      : (warnings[ids[index]] ?? []).map((text) => `${episodeCode(episode.episodeNumber)}: ${text}`),
  );
  const converted = seasonConversionNotes(
    taken.map((episode) => ({
      code: episodeCode(episode.episodeNumber),
      conversion: conversions[episodeItemId(episode.id)],
    })),
  );
  const onDiskCount = ids.filter((id) => onDisk[id] === true).length;
  const allOnDisk = ids.length > 0 && onDiskCount === ids.length;
  const partly = !allOnDisk && onDiskCount > 0;

  return (
    <li
      aria-label={`${seriesTitle} season ${seasonNumber}`}
      className={cn(
        'rounded-control border p-2.5',
        allOnDisk
          ? 'border-success-line bg-success/10'
          : partly
            ? 'border-success/25 bg-surface'
            : 'border-transparent bg-surface',
      )}
    >
      <div className="flex items-center gap-2">
        <span aria-hidden="true">📺</span>
        <span className="min-w-0 flex-1 truncate font-semibold" title={seriesTitle}>
          {seriesTitle}
        </span>
        <RemoveButton
          label={`Remove ${seriesTitle} season ${seasonNumber}`}
          disabled={locked}
          onClick={() => onRemove(seriesId, seasonNumber)}
        />
      </div>
      <div className="mt-2 flex items-center justify-between gap-2 rounded-control bg-panel px-2 py-1 text-small">
        <span className="min-w-0 text-muted">
          Season {seasonNumber}
          {unwatchedOnly && ' · unwatched only'}
        </span>
        {allOnDisk ? (
          <span className="shrink-0 whitespace-nowrap text-success-text">✓ all on disk</span>
        ) : (
          <span className="shrink-0 text-right whitespace-nowrap">
            <span className="text-accent-text">
              {plural(toCopy, 'ep', 'eps')} · {formatSize(bytes)}
            </span>
            {partly && (
              <span className="text-success">
                {' '}
                · {onDiskCount}/{episodes.length} on disk
              </span>
            )}
          </span>
        )}
      </div>
      {subtitleCount > 0 && (
        <p className="mt-1 text-caption text-muted">{plural(subtitleCount, 'subtitle')} go along</p>
      )}
      {episodes.map((episode, index) =>
        !progress[ids[index]] && missing[ids[index]] !== undefined ? (
          <MissingNote key={episode.id} path={missing[ids[index]]} prefix={`${episodeCode(episode.episodeNumber)}: `} />
        ) : null,
      )}
      {converted.lines.map((line) => (
        <p key={line} className="mt-1 text-caption text-accent-text">
          {line}
        </p>
      ))}
      <PreflightNotes warnings={[...notes, ...converted.refused]} />
      {episodes.map((episode, index) => {
        const entry = progress[ids[index]];
        const present = onDisk[ids[index]] === true;
        if (!entry && !present) return null;
        return (
          <div key={episode.id} className="mt-1.5 text-caption">
            <div className="flex justify-between">
              <span className="text-muted">{episodeCode(episode.episodeNumber)}</span>
              {entry ? (
                <span className={statusTone(entry.status) ?? 'text-muted'}>
                  {entry.status === 'converting' ? convertingText(entry) : entry.status}
                </span>
              ) : (
                <span className="text-success-text">✓ on disk</span>
              )}
            </div>
            {entry && (
              <ProgressBar
                entry={entry}
                label={`${seriesTitle} ${seasonEpisodeCode(seasonNumber, episode.episodeNumber)}`}
              />
            )}
            {entry?.message && (
              <p className={cn('text-micro break-words', statusTone(entry.status))}>{sentence(entry.message)}</p>
            )}
          </div>
        );
      })}
    </li>
  );
}
