import type { CopyQueue } from '@/stores/app-store';
import type { StorageConfig } from '@/types/settings';

// The destination folders the queue needs that the settings leave empty, by name ("movies",
// "TV"): a batch started without one would fail every item bound for it.
export function missingFolders({ movies, seasons }: CopyQueue, storage: StorageConfig): string[] {
  const names: string[] = [];
  if (movies.length > 0 && storage.movies_path.trim() === '') names.push('movies');
  if (seasons.length > 0 && storage.tv_path.trim() === '') names.push('TV');
  return names;
}
