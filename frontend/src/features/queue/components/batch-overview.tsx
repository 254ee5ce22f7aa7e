import { type Ref, useEffect, useState } from 'react';

import { smoothedSpeed, summariseBatch } from '@/features/queue/utils/batch-progress';
import { useAppStore } from '@/stores/app-store';
import { formatSeconds, formatSize, formatSpeed } from '@/utils/format';
import { plural } from '@/utils/plural';

// The whole batch at a glance: files, bytes, speed and time left, from the events and the bytes the
// check found for each item. It takes the focus at a start (`ref`), so that it can be focused.
export function BatchOverview({ ref }: { ref?: Ref<HTMLElement> }) {
  const batch = useAppStore((state) => state.batch);
  const [now, setNow] = useState(Date.now);

  // The speed is measured up to now, so it keeps falling while no event arrives.
  useEffect(() => {
    if (!batch.running) return;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [batch.running]);

  if (batch.items.length === 0) return null;
  const summary = summariseBatch(batch.items, batch.progress);
  const speed = batch.running ? smoothedSpeed(batch.samples, Math.max(now, batch.samples.at(-1)?.at ?? 0)) : null;
  const remaining = summary.totalBytes - summary.copiedBytes;
  const percent = summary.totalBytes > 0 ? (summary.copiedBytes * 100) / summary.totalBytes : 0;

  return (
    <section
      ref={ref}
      tabIndex={-1}
      aria-label="Batch progress"
      className="focus-ring-inset border-b border-line px-4 py-2.5 text-caption text-muted"
    >
      <p>
        <span className="font-semibold text-fg">
          {summary.done} of {plural(summary.files, 'file')}
        </span>
        {summary.skipped > 0 && ` · ${summary.skipped} skipped`}
        {summary.failed > 0 && <span className="text-danger-text"> · {summary.failed} failed</span>}
      </p>
      <div
        role="progressbar"
        aria-label="All files"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={Math.round(percent)}
        className="my-1.5 h-1 overflow-hidden rounded-full bg-field"
      >
        <div className="h-full rounded-full bg-accent" style={{ width: `${percent}%` }} />
      </div>
      <p>
        {formatSize(summary.copiedBytes)} of {formatSize(summary.totalBytes)}
        {speed !== null && ` · ${formatSpeed(speed)}`}
        {speed !== null && speed > 0 && ` · ${formatSeconds(remaining / speed)} left`}
      </p>
    </section>
  );
}
