import { api } from '@/lib/api';
import { useAppStore } from '@/stores/app-store';

export const ACTIVITY_POLL_MS = 1000;

let watching = false;

// Asks the backend which copies it is still writing, and asks again every second while there are
// any; stops once none are left, or when the question fails. One watch at a time for the page.
// When copies that were in flight are gone, the drives' contents have changed once more.
export async function watchActivity() {
  if (watching) return;
  watching = true;
  const { setActivity, bumpDriveRevision } = useAppStore.getState();
  setActivity(null);
  let sawCopies = false;
  try {
    for (;;) {
      const { copying } = await api.getActivity();
      setActivity(copying);
      if (copying.length === 0) break;
      sawCopies = true;
      await new Promise((resolve) => setTimeout(resolve, ACTIVITY_POLL_MS));
      // A batch of this page's own tells its progress itself.
      if (useAppStore.getState().batch.running) {
        setActivity(null);
        return;
      }
    }
    if (sawCopies) bumpDriveRevision();
  } catch {
    setActivity(null);
  } finally {
    watching = false;
  }
}
