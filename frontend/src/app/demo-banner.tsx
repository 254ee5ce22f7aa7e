import { useEffect, useState } from 'react';

import { api } from '@/lib/api';

// Says so when the backend serves the demo library; a failed question shows nothing.
export function DemoBanner() {
  const [demo, setDemo] = useState(false);
  useEffect(() => {
    let live = true;
    api.getAbout().then(
      (about) => live && setDemo(about.demo === true),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);
  if (!demo) return null;
  return (
    <section
      aria-label="Demo"
      className="flex shrink-0 items-center gap-3 border-b border-highlight bg-pill px-6 py-2 text-small text-accent-text"
    >
      <span className="font-semibold whitespace-nowrap">Demo library</span>
      <span className="min-w-0 flex-1 truncate">
        Stand-in servers and small files on this machine; your own settings are not touched.
      </span>
    </section>
  );
}
