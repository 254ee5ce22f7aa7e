import { useCallback, useEffect, useRef, useState } from 'react';

// How long typing must pause before a folder is asked about.
export const FOLDER_QUERY_DELAY_MS = 300;

type Load<T> = (path: string, signal: AbortSignal) => Promise<T>;

// The answer about the folder in `path`, asked once typing pauses (`delay`: 0 for a path that has
// already waited for one). A newer path aborts the request for the older one, so only the answer
// for the path in the box is ever applied. A failure is ignored and the earlier answer stays; so
// does the answer when the path is emptied.
export function useFolderAnswer<T>(path: string, load: Load<T>, delay = FOLDER_QUERY_DELAY_MS) {
  const [answer, setAnswer] = useState<T | null>(null);
  const [loading, setLoading] = useState(false);
  const [rescans, setRescans] = useState(0);
  const previousPath = useRef<string | undefined>(undefined);

  useEffect(() => {
    const previous = previousPath.current;
    previousPath.current = path;
    if (!path) return;
    // The path the card opens with and a rescan go at once; an edited path waits for a pause.
    const wait = previous === undefined || previous === path ? 0 : delay;
    const controller = new AbortController();
    const timer = setTimeout(() => {
      setLoading(true);
      load(path, controller.signal)
        .then(
          (loaded) => !controller.signal.aborted && setAnswer(loaded),
          () => {},
        )
        .finally(() => !controller.signal.aborted && setLoading(false));
    }, wait);
    return () => {
      clearTimeout(timer);
      controller.abort();
      setLoading(false);
    };
  }, [path, load, rescans, delay]);

  const reload = useCallback(() => setRescans((count) => count + 1), []);
  return { answer, loading, reload };
}
