import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { DEFAULT_SETTINGS } from '@/config/default-settings.gen';
import { startedWhen } from '@/features/queue/components/batch-history';
import { QueuePanel } from '@/features/queue/components/queue-panel';
import { batchRecord, fakeBatchBackend, itemRecord } from '@/features/queue/testing/batch-backend';
import { followBatch } from '@/features/queue/utils/batch-follow';
import { useAppStore } from '@/stores/app-store';
import { json, requests, route } from '@/testing/fetch-stub';
import type { MovieRecord, QueueCheckResponse } from '@/types/api';

const config = { ...DEFAULT_SETTINGS, storage: { ...DEFAULT_SETTINGS.storage, movies_path: '/mnt/movies' } };

// Three batches that ended three ways, newest first, as GET /api/queue/history answers them.
const DONE = batchRecord(
  [itemRecord('movie-1', 'Heat', 'copied', { total_bytes: 3e9 }), itemRecord('movie-2', 'Ran', 'skipped')],
  { id: 9, state: 'done', started_at: '2027-01-03T15:00:00Z', ended_at: '2027-01-03T15:04:05Z', seq: 8 },
);
const STOPPED = batchRecord(
  [
    itemRecord('movie-3', 'Akira', 'stopped', {
      copied_bytes: 2e8,
      message: 'Stopped: the unfinished copy was removed',
    }),
    itemRecord('movie-4', 'Alien'),
  ],
  { id: 8, state: 'stopped', stopped: 'Stopped on request', started_at: '2027-01-02T20:10:00Z', seq: 5 },
);
const FAILED = batchRecord(
  [
    itemRecord('ep-51', 'Dark S01E01', 'copied', { total_bytes: 5e8 }),
    itemRecord('ep-52', 'Dark S01E02', 'failed', { message: 'source file not found: /tv/Dark/e2.mkv' }),
  ],
  {
    id: 7,
    state: 'interrupted',
    stopped: 'The backend stopped while the batch ran',
    started_at: '2027-01-01T09:30:00Z',
  },
);

const HEAT: MovieRecord = {
  id: 1,
  title: 'Heat',
  year: 1995,
  tmdbId: 949,
  genres: [],
  tags: [],
  filePath: '/data/Heat/Heat.mkv',
  fileSizeBytes: 3e9,
  quality: '',
  posterUrl: null,
};
const NOTHING_FOUND: QueueCheckResponse = {
  needed_bytes: 0,
  skipped_bytes: 0,
  skipped_count: 0,
  item_exists: {},
  needed_by_dest: {},
  item_bytes: {},
  missing_sources: {},
  subtitle_count: {},
  conversions: {},
};

const panel = () => within(screen.getByRole('region', { name: '📋 Download Queue' }));
const history = () => within(panel().getByRole('region', { name: 'Batch history' }));

let stop = () => {};
afterEach(() => stop());

function renderPanel() {
  stop = followBatch();
  render(<QueuePanel config={config} />);
}

describe("the queue panel's history", () => {
  beforeEach(() => {
    fakeBatchBackend(DONE);
    route('GET /api/queue/activity', json({ copying: [] }));
    route('GET /api/storage/disk?path=%2Fmnt%2Fmovies', json({}, 404));
  });

  it('lists the batches that ended, newest first, with when, how and their counts; one opens to its items', async () => {
    route('GET /api/queue/history', json({ batches: [DONE, STOPPED, FAILED] }));
    renderPanel();
    const user = userEvent.setup();
    const toggle = panel().getByRole('button', { name: 'History' });
    expect(toggle).toHaveAttribute('aria-pressed', 'false');
    await user.click(toggle);
    expect(toggle).toHaveAttribute('aria-pressed', 'true');

    const batches = await history().findAllByRole('listitem', { name: /^Batch of / });
    expect(batches.map((item) => item.getAttribute('aria-label'))).toEqual(
      [DONE, STOPPED, FAILED].map((record) => `Batch of ${startedWhen(record)}`),
    );
    const buttons = batches.map((item) => within(item).getAllByRole('button')[0]);
    expect(buttons.map((button) => button.textContent)).toEqual([
      `${startedWhen(DONE)}Done1 copied · 1 skipped · 0 failed · 3.0 GB of 4.0 GB · 4m 5s`,
      `${startedWhen(STOPPED)}Stopped0 copied · 0 skipped · 0 failed · 200 MB of 2.0 GB`,
      `${startedWhen(FAILED)}Interrupted1 copied · 0 skipped · 1 failed · 500 MB of 1.5 GB`,
    ]);
    expect(within(buttons[0]).getByText('Done')).toHaveClass('text-success-text');
    // The queue's own parts give way to the history while it is shown.
    expect(panel().queryByText('Nothing selected')).toBeNull();

    await user.click(buttons[2]);
    expect(buttons[2]).toHaveAttribute('aria-expanded', 'true');
    const details = within(document.getElementById(buttons[2].getAttribute('aria-controls')!)!);
    expect(details.getByText('The backend stopped while the batch ran')).toBeInTheDocument();
    expect(details.getAllByRole('listitem').map((item) => item.textContent)).toEqual([
      'Dark S01E01Copied · 500 MB',
      'Dark S01E02Failed · 1.0 GBSource file not found: /tv/Dark/e2.mkv',
    ]);
    // One open at a time.
    await user.click(buttons[1]);
    expect(buttons[2]).toHaveAttribute('aria-expanded', 'false');
    expect(buttons[1]).toHaveAttribute('aria-expanded', 'true');

    await user.click(toggle);
    expect(panel().queryByRole('region', { name: 'Batch history' })).toBeNull();
    expect(panel().getByRole('region', { name: 'Last batch' })).toBeInTheDocument();
  });

  it('is reached and read from the keyboard, and read afresh each time it opens', async () => {
    route('GET /api/queue/history', json({ batches: [DONE] }));
    renderPanel();
    const user = userEvent.setup();
    panel().getByRole('button', { name: 'History' }).focus();
    await user.keyboard('{Enter}');
    const entry = await history().findByRole('button', { name: /Done/ });
    await user.tab();
    expect(entry).toHaveFocus();
    await user.keyboard('{Enter}');
    expect(entry).toHaveAttribute('aria-expanded', 'true');
    await user.keyboard(' ');
    expect(entry).toHaveAttribute('aria-expanded', 'false');

    route('GET /api/queue/history', json({ batches: [] }));
    await user.click(panel().getByRole('button', { name: 'History' }));
    await user.click(panel().getByRole('button', { name: 'History' }));
    expect(await history().findByText('No batch has ended yet')).toBeInTheDocument();
    expect(requests.filter(({ path }) => path === '/api/queue/history')).toHaveLength(2);
  });

  it('keeps the stop controls of a running batch in view beside the history', async () => {
    fakeBatchBackend(batchRecord([itemRecord('movie-1', 'Heat', 'copying', { copied_bytes: 1e8 })], { id: 10 }));
    route('GET /api/queue/events?after=0&batch=10', new Response(new ReadableStream()));
    route('GET /api/queue/history', json({ batches: [DONE] }));
    renderPanel();
    const user = userEvent.setup();
    await panel().findByRole('button', { name: '✕ Abort' });
    await user.click(panel().getByRole('button', { name: 'History' }));
    await history().findAllByRole('listitem', { name: /^Batch of / });
    expect(panel().getByRole('button', { name: '✕ Abort' })).toBeInTheDocument();
    expect(panel().getByRole('button', { name: 'Stop after this file' })).toBeInTheDocument();
    expect(panel().queryByRole('region', { name: 'Batch progress' })).toBeNull();
  });

  it('gives way to the batch a start from beside it begins, whose progress takes the focus', async () => {
    const backend = fakeBatchBackend(DONE);
    route('GET /api/queue/history', json({ batches: [DONE] }));
    route('POST /api/queue/check', json({ ...NOTHING_FOUND }));
    route('POST /api/queue/preflight', json({ file_systems: {}, warnings: {} }));
    useAppStore.getState().addMovie(HEAT);
    renderPanel();
    const user = userEvent.setup();
    await user.click(panel().getByRole('button', { name: 'History' }));
    await history().findAllByRole('listitem', { name: /^Batch of / });
    const started = backend.nextStart();
    await user.click(panel().getByRole('button', { name: '⬇ Start Download' }));
    await started;
    expect(panel().queryByRole('region', { name: 'Batch history' })).toBeNull();
    expect(panel().getByRole('region', { name: 'Batch progress' })).toHaveFocus();
    expect(panel().getByRole('button', { name: 'History' })).toHaveAttribute('aria-pressed', 'false');
  });

  it('says why the history could not be read, and tries again on request', async () => {
    route('GET /api/queue/history', json({ detail: 'The batch folder cannot be read' }, 500));
    renderPanel();
    const user = userEvent.setup();
    await user.click(panel().getByRole('button', { name: 'History' }));
    expect(
      await history().findByText(
        'The history could not be read: GET /queue/history failed: 500 (The batch folder cannot be read)',
      ),
    ).toBeInTheDocument();
    route('GET /api/queue/history', json({ batches: [STOPPED] }));
    await user.click(history().getByRole('button', { name: 'Try again' }));
    expect(await history().findByText('Stopped')).toBeInTheDocument();
  });
});
