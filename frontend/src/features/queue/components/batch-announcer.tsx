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
    return useAppStore.subscribe((state, previous) => {
      if (state.batch === previous.batch) return;
      const news = batchNews(previous.batch, state.batch, state.queue);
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
