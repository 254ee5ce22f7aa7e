import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { DEFAULT_SETTINGS } from '@/config/default-settings.gen';
import { type CardMemory, ShowCard } from '@/features/shows/components/show-card';
import { type SeasonSelection, useAppStore } from '@/stores/app-store';
import { episodeRecord, showRecord } from '@/features/shows/testing/records';
import { requests } from '@/testing/fetch-stub';
import type { EpisodeRecord, ShowRecord } from '@/types/api';

const show = (id: number, title: string) =>
  showRecord(id, title, {
    year: 2017,
    tvdbId: 700 + id,
    posterUrl: title,
    network: null,
    runtimeMinutes: 50,
    seasons: [
      { seasonNumber: 1, episodeFileCount: 2, totalEpisodeCount: 2, sizeOnDisk: 2.5e9 },
      { seasonNumber: 2, episodeFileCount: 1, totalEpisodeCount: 1, sizeOnDisk: 900e6 },
    ],
  });
// Episodes of a size each: a season's row sums what its copy takes.
const episode = (id: number, seasonNumber: number, episodeNumber: number, runtime = 30) => ({
  ...episodeRecord(id, seasonNumber, episodeNumber, runtime),
  fileSizeBytes: id * 100e6,
});

// Every render of a card draws its poster: the posters drawn (named after their shows) tell which
// cards rendered.
const drawn = vi.hoisted(() => [] as string[]);
vi.mock('@/features/shows/components/poster', async (importOriginal) => {
  const { Poster } = await importOriginal<typeof import('@/features/shows/components/poster')>();
  return {
    Poster: (props: Parameters<typeof Poster>[0]) => {
      drawn.push(props.url ?? '');
      return Poster(props);
    },
  };
});

const DARK = show(1, 'Dark');
const ANDOR = show(2, 'Andor');
const EPISODES = [episode(11, 1, 1, 40), episode(12, 1, 2, 41), episode(21, 2, 1, 0)];
const storage = { ...DEFAULT_SETTINGS.storage, tv_path: '/mnt/tv' };
// The drive's answer for the catalogue, as the TV tab holds it: which of a series' episodes are there.
const onDrive = (seriesId: number, ids: number[] = [], count = EPISODES.length) =>
  useAppStore.getState().setShowsOnDrive({ series: [{ series_id: seriesId, episode_count: count, on_drive: ids }] });

function Cards({
  episodes,
  onSeasonToggle = NO_TOGGLE,
  selected = [],
}: {
  episodes: Record<number, EpisodeRecord[]>;
  onSeasonToggle?: (show: ShowRecord, seasonNumber: number, unwatchedOnly: boolean) => void;
  selected?: SeasonSelection[];
}) {
  return (
    <>
      {[DARK, ANDOR].map((item) => (
        <ShowCard
          key={item.id}
          show={item}
          selectedSeasons={selected.filter(({ seriesId }) => seriesId === item.id)}
          episodes={episodes}
          onSeasonToggle={onSeasonToggle}
          onExpand={ON_EXPAND}
          storageConfig={storage}
          memory={MEMORY}
        />
      ))}
    </>
  );
}
const ON_EXPAND = () => {};
const NO_TOGGLE = () => {};
const MEMORY = new Map<number, CardMemory>();

describe('ShowCard', () => {
  // Cards remember their expansion across mounts; each case starts collapsed.
  beforeEach(() => MEMORY.clear());

  it('renders again only for its own episodes and selections', async () => {
    onDrive(2);
    const andor = { 2: EPISODES };
    const { rerender } = render(<Cards episodes={{}} />);
    drawn.length = 0;
    rerender(<Cards episodes={andor} />);
    expect(drawn).toEqual(['Andor']);
    // Andor's disk check answers.
    await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
    drawn.length = 0;
    // Another map holding the same list, and a fresh list of the same selections, change nothing.
    rerender(<Cards episodes={{ ...andor }} selected={[]} />);
    expect(drawn).toEqual([]);
  });

  it('estimates running times until the episodes arrive, then shows real ones and checks the drive', async () => {
    onDrive(1, [11, 12]);
    const onSeasonToggle = vi.fn();
    const { rerender } = render(<Cards episodes={{}} onSeasonToggle={onSeasonToggle} />);
    const dark = within(screen.getByRole('article', { name: 'Dark' }));
    expect(dark.getByRole('button', { expanded: false })).toHaveTextContent('2017 · 2 seasons · 2h 30m total');
    // Collapsed, the card tells the catalogue's count.
    expect(dark.getByRole('button', { expanded: false })).toHaveTextContent('Dark 2 of 3 on the drive');
    expect(requests).toHaveLength(0);

    const user = userEvent.setup();
    await user.click(dark.getByRole('button', { expanded: false }));
    const season1 = within(dark.getByRole('group', { name: 'Season 1' }));
    expect(season1.getByRole('button', { name: /^Season 1,/ })).toHaveTextContent('2 episodes · 2.5 GB · 1h 40m');
    expect(dark.getByRole('group', { name: 'Season 2' })).toHaveTextContent('1 episode · 900 MB · 50m');

    await act(async () => rerender(<Cards episodes={{ 1: EPISODES }} onSeasonToggle={onSeasonToggle} />));
    await season1.findByText('On the drive');
    expect(dark.getByRole('button', { expanded: true })).toHaveTextContent('Dark 2 of 3 on the drive');
    // From the episodes now: what "unwatched only" would copy, and their size.
    expect(season1.getByRole('button', { name: /^Season 1,/ })).toHaveTextContent('2 of 2 unwatched · 2.3 GB · 1h 21m');
    // A screen reader hears what the row shows: drive, count, size and running time.
    season1.getByRole('button', { name: 'Season 1, On the drive, 2 of 2 unwatched, 2.3 GB, 1h 21m' });
    season1.getByRole('switch', { name: 'Unwatched only, Season 1', checked: true });
    expect(dark.getByRole('group', { name: 'Season 2' })).toHaveTextContent('1 of 1 unwatched · 2.1 GB');
    expect(dark.getByRole('group', { name: 'Season 2' })).not.toHaveTextContent('50m');
    expect(dark.getByRole('group', { name: 'Season 2' })).not.toHaveTextContent('on the drive');
    // The marks come from the catalogue's one answer: the card asks nothing.
    expect(requests).toHaveLength(0);

    // The switch's first press turns "unwatched only" off; the toggle passes the choice along.
    await user.click(season1.getByRole('switch', { name: /^Unwatched only/ }));
    await user.click(season1.getByRole('button', { name: /^Season 1,/ }));
    expect(onSeasonToggle).toHaveBeenLastCalledWith(DARK, 1, false);
    await user.click(season1.getByRole('switch', { name: /^Unwatched only/ }));
    await user.click(season1.getByRole('button', { name: /^Season 1,/ }));
    expect(onSeasonToggle).toHaveBeenLastCalledWith(DARK, 1, true);
  });

  it('counts every episode unwatched when no watched state was loaded', async () => {
    onDrive(1);
    useAppStore.getState().setWatched({ movies: [], episodes: [] });
    const selected: SeasonSelection[] = [
      {
        seriesId: 1,
        seriesTitle: 'Dark',
        tvdbId: 701,
        seasonNumber: 1,
        unwatchedOnly: true,
        episodes: EPISODES.slice(0, 2),
      },
    ];
    render(<Cards episodes={{ 1: EPISODES }} selected={selected} />);
    const dark = within(screen.getByRole('article', { name: 'Dark' }));
    await userEvent.click(dark.getByRole('button', { expanded: false }));
    const season1 = dark.getByRole('group', { name: 'Season 1' });
    expect(season1).toHaveTextContent('2 of 2 episodes to copy0 watched');
    expect(
      within(season1)
        .getAllByRole('listitem')
        .map((line) => line.textContent),
    ).toEqual(['E01Episode 140m', 'E02Episode 241m']);
  });

  it('starts "unwatched only" as the setting says, marks watched episodes, lists them in order', async () => {
    onDrive(1, [12]);
    useAppStore.getState().setWatched({ movies: [], episodes: [[701, 1, 2]] });
    const selected: SeasonSelection[] = [
      {
        seriesId: 1,
        seriesTitle: 'Dark',
        tvdbId: 701,
        seasonNumber: 1,
        unwatchedOnly: false,
        episodes: EPISODES.slice(0, 2),
      },
    ];
    const unsorted = { 1: [EPISODES[1], EPISODES[2], EPISODES[0]] };
    render(
      <ShowCard
        show={DARK}
        selectedSeasons={selected}
        episodes={unsorted}
        onSeasonToggle={NO_TOGGLE}
        onExpand={ON_EXPAND}
        storageConfig={{ ...storage, hide_watched_default: false }}
        memory={MEMORY}
      />,
    );
    const dark = within(screen.getByRole('article', { name: 'Dark' }));
    await userEvent.click(dark.getByRole('button', { expanded: false }));
    // Season 2 is not queued: its switch follows the setting, off.
    within(dark.getByRole('group', { name: 'Season 2' })).getByRole('switch', { checked: false });
    const season1 = within(dark.getByRole('group', { name: 'Season 1' }));
    await season1.findByText('On the drive');
    expect(season1.getAllByRole('listitem').map((line) => line.textContent)).toEqual([
      'E01Episode 140m',
      'E02Episode 2WatchedOn the drive41m',
    ]);
  });

  it('shows a queued season as its copy will take it, and its switch changes the queued season', async () => {
    onDrive(1);
    const store = useAppStore.getState();
    store.clearQueue();
    store.setWatched({ movies: [], episodes: [[701, 1, 1]] });
    const dark = { seriesId: 1, seriesTitle: 'Dark', tvdbId: 701 };
    // Season 1 whole with watched episodes left out; of season 2, one episode of two picked.
    const [e11, e12] = EPISODES;
    const seasons = [1, 2].map((seasonNumber) => ({
      ...dark,
      seasonNumber,
      unwatchedOnly: seasonNumber === 1,
      episodes: seasonNumber === 1 ? [e11, e12] : [episode(22, 2, 2, 30)],
    }));
    for (const selection of seasons) store.addSeason(selection);
    function Queued() {
      return (
        <Cards
          episodes={{ 1: [...EPISODES, episode(22, 2, 2, 30)] }}
          selected={useAppStore((state) => state.queue.seasons)}
        />
      );
    }
    render(<Queued />);
    const card = within(screen.getByRole('article', { name: 'Dark' }));
    await userEvent.click(card.getByRole('button', { expanded: false }));
    const row = (n: number) => card.getByRole('group', { name: `Season ${n}` });
    const lines = (n: number) =>
      within(row(n))
        .getAllByRole('listitem')
        .map((line) => line.textContent);
    const queued = (n: number) => useAppStore.getState().queue.seasons.find((s) => s.seasonNumber === n)!;

    expect(row(1)).toHaveTextContent('1 of 2 unwatched · 1.2 GB');
    expect(row(1)).toHaveTextContent('1 of 2 episodes to copy1 watched');
    // Season 2 was picked in part: both its episodes are listed, the one picked ticked.
    expect(lines(2)).toEqual(['E01Episode 1', 'E02Episode 230m']);
    expect(row(2)).toHaveTextContent('1 of 2 picked · 2.2 GB');

    // Season 1's switch was on: pressed, the queued season takes every episode, and the row says so.
    await userEvent.click(within(row(1)).getByRole('switch', { name: /^Unwatched only/ }));
    expect(queued(1).unwatchedOnly).toBe(false);
    expect(row(1)).toHaveTextContent('2 episodes · 2.3 GB');
    expect(row(1)).toHaveTextContent('2 of 2 episodes to copy1 watched');
    expect(lines(1)).toEqual(['E01Episode 1Watched40m', 'E02Episode 241m']);
    // Season 2's pick was made with the switch off; pressed, it turns on for the pick.
    expect(within(row(2)).getByRole('switch', { name: /^Unwatched only/ })).not.toBeChecked();
    await userEvent.click(within(row(2)).getByRole('switch', { name: /^Unwatched only/ }));
    expect(queued(2)).toMatchObject({ unwatchedOnly: true, episodes: [episode(22, 2, 2, 30)] });
    expect(row(2)).toHaveTextContent('1 of 2 picked');

    // Single episodes are ticked off and on again, by mouse and by keyboard.
    const box = (n: number, code: string) => within(row(n)).getByRole('checkbox', { name: new RegExp(`^${code}`) });
    await userEvent.click(box(1, 'E02'));
    expect(queued(1).episodes.map(({ id }) => id)).toEqual([11]);
    expect(row(1)).toHaveTextContent('1 of 2 picked · 1.1 GB');
    expect(box(1, 'E02')).not.toBeChecked();
    box(1, 'E02').focus();
    await userEvent.keyboard(' ');
    expect(queued(1).episodes.map(({ id }) => id)).toEqual([11, 12]);
    expect(row(1)).toHaveTextContent('2 episodes · 2.3 GB');
    store.clearQueue();
  });
});
