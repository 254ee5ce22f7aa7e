import { describe, expect, it } from 'vitest';

import { DEFAULT_SETTINGS } from '@/config/default-settings.gen';
import { episodeCopyItem, movieCopyItem, relativePath } from '@/utils/copy-items';

describe('relativePath', () => {
  it.each([
    ['/data/Movies/Heat (1995)/Heat.mkv', 2, 'Heat (1995)/Heat.mkv'],
    ['D:\\Media\\Movies\\Heat (1995)\\Heat.mkv', 2, 'Heat (1995)/Heat.mkv'],
    ['/tv/Show/Season 01/Show S01E01.mkv', 3, 'Show/Season 01/Show S01E01.mkv'],
    ['\\\\nas\\tv\\Show\\Season 01\\e1.mkv', 3, 'Show/Season 01/e1.mkv'],
    ['mixed/a\\b/c.mkv', 2, 'b/c.mkv'],
    ['Heat.mkv', 2, 'Heat.mkv'],
    ['Show/e1.mkv', 3, 'Show/e1.mkv'],
    ['', 2, ''],
  ] as const)('%s, last %i components: %s', (filePath, depth, expected) => {
    expect(relativePath(filePath, depth)).toBe(expected);
  });
});

describe('copy items', () => {
  const storage = { ...DEFAULT_SETTINGS.storage, movies_path: 'E:\\Movies', tv_path: 'E:\\TV' };

  it('carries what the server read of the file, for a conversion planned before the file can be read', () => {
    const media = { duration_seconds: 6842, width: 3840, height: 1920, video_codec: 'h265', size_bytes: 9 };
    const movie = { id: 7, title: 'Heat', filePath: '/m/Heat (1995)/Heat.mkv', media };
    expect(movieCopyItem(movie as never, storage).media).toEqual(media);
    const episode = { id: 31, seasonNumber: 2, episodeNumber: 5, filePath: '/tv/Dark/Season 2/d.mkv', media };
    expect(episodeCopyItem('Dark', episode as never, storage).media).toEqual(media);
  });

  it('names a movie "movie-{id}" and an episode "ep-{id}" with the series title and its code', () => {
    const movie = { id: 7, title: 'Heat', filePath: '/m/Heat (1995)/Heat.mkv' };
    expect(movieCopyItem(movie as never, storage)).toEqual({
      id: 'movie-7',
      label: 'Heat',
      src_path: '/m/Heat (1995)/Heat.mkv',
      dest_dir: 'E:\\Movies',
      relative_path: 'Heat (1995)/Heat.mkv',
    });
    const episode = { id: 31, seasonNumber: 2, episodeNumber: 5, filePath: '/tv/Dark/Season 2/d.mkv' };
    expect(episodeCopyItem('Dark', episode as never, storage)).toEqual({
      id: 'ep-31',
      label: 'Dark S02E05',
      src_path: '/tv/Dark/Season 2/d.mkv',
      dest_dir: 'E:\\TV',
      relative_path: 'Dark/Season 2/d.mkv',
    });
  });
});
