import { useEffect, useState } from 'react';

import { batchNews } from '@/features/queue/utils/batch-news';
import { useAppStore } from '@/stores/app-store';

// The page's one polite live region for copies. It lives beside the tabs rather than in a queue
// panel, so that a batch is followed from any tab. The last few lines stay, each added as a new
// node, so that lines that come close together are all read.
export function BatchAnnouncer() {
  const [lines, setLines] = useState<{ key: number; text: string }[]>([]);
  useEffect(() => {
    let key = 0;
    // Told once after each batch, when the backend has no copy left in flight; not again when a
    // panel asks anew at a tab switch.
    let safeTold = true;
    return useAppStore.subscribe((state, previous) => {
      const news = state.batch === previous.batch ? [] : batchNews(previous.batch, state.batch);
      if (previous.batch.running && !state.batch.running) safeTold = false;
      const wasBusy = previous.activity !== null && previous.activity.length > 0;
      if (state.activity?.length === 0 && previous.activity?.length !== 0 && (!safeTold || wasBusy)) {
        safeTold = true;
        news.push('Safe to remove the drive.');
      }
      if (news.length > 0) setLines((current) => [...current, ...news.map((text) => ({ key: key++, text }))].slice(-5));
    });
  }, []);
  return (
    <div aria-live="polite" data-testid="copy-news" className="sr-only">
      {lines.map(({ key, text }) => (
        <p key={key}>{text}</p>
      ))}
    </div>
  );
}
