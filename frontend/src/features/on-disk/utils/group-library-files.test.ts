import { describe, expect, it } from 'vitest';

import { groupLibraryFiles, parseEpisodeFileName } from '@/features/on-disk/utils/group-library-files';
import type { ScannedFile } from '@/types/api';

const file = (relativePath: string, sizeBytes = 1): ScannedFile => ({
  name: relativePath.split(/[\\/]/).at(-1)!,
  path: `/dest/${relativePath}`,
  relativePath,
  sizeBytes,
});

describe('parseEpisodeFileName', () => {
  it.each([
    ['Show - S01E02.mkv', { show: 'Show', season: 'Season 1' }],
    ['Show - s01e02.mkv', { show: 'Show', season: 'Season 1' }],
    ['Show - S10E01 - Title.mkv', { show: 'Show', season: 'Season 10' }],
    ['  The Office (US)  - S03E14.mp4', { show: 'The Office (US)', season: 'Season 3' }],
    // the shortest show name: the first " - " before a code ends it
    ['A - B - S02E03.mkv', { show: 'A - B', season: 'Season 2' }],
    ['Show - S00E05.mkv', { show: 'Show', season: 'Season 0' }],
    ['Show S01E02.mkv', null],
    ['Show - S1E02.mkv', null],
    ['Show - S01.mkv', null],
    [' - S01E02.mkv', null],
    ['movie.mkv', null],
  ])('%s', (name, expected) => {
    expect(parseEpisodeFileName(name)).toEqual(expected);
  });
});

describe('groupLibraryFiles', () => {
  it('sorts movie files by name and keeps files of the same name apart', () => {
    const files = [file('Zodiac (2007)/Zodiac.mkv'), file('b/Heat.mkv', 2), file('a/Heat.mkv', 3)];
    expect(groupLibraryFiles(files, 'movies').map(({ relativePath }) => relativePath)).toEqual([
      'b/Heat.mkv',
      'a/Heat.mkv',
      'Zodiac (2007)/Zodiac.mkv',
    ]);
  });

  it('builds the show and season tree with sizes, seasons and episodes in their order', () => {
    const tree = groupLibraryFiles(
      [
        file('Dark/Season 2/e2.mkv', 20),
        file('Dark/Season 3/Dark - S03E10.mkv', 3),
        file('Dark/Season 3/Dark - S03E09.mkv', 3),
        file('Dark/Season 3/Dark - S03E11.mkv', 3),
        file('Dark/Season 1/e2.mkv', 2),
        file('Dark\\Season 1\\e1.mkv', 1),
        file('Dark/Season 1/extras/deep/bonus.mkv', 5),
        file('Dark/loose.mkv', 7),
        file('Andor/Season 10/a.mkv', 100),
        file('Andor/Season 2/b.mkv', 200),
        file('Andor - s01E02 - Title.mkv', 300),
        file('random.mkv', 999),
      ],
      'tv',
    );
    expect(tree).toEqual([
      {
        name: 'Andor',
        sizeBytes: 600,
        seasons: [
          { name: 'Season 1', sizeBytes: 300, files: [{ name: 'Andor - s01E02 - Title.mkv', sizeBytes: 300 }] },
          { name: 'Season 2', sizeBytes: 200, files: [{ name: 'b.mkv', sizeBytes: 200 }] },
          { name: 'Season 10', sizeBytes: 100, files: [{ name: 'a.mkv', sizeBytes: 100 }] },
        ],
      },
      {
        name: 'Dark',
        sizeBytes: 44,
        seasons: [
          { name: 'Episodes', sizeBytes: 7, files: [{ name: 'loose.mkv', sizeBytes: 7 }] },
          {
            name: 'Season 1',
            sizeBytes: 8,
            files: [
              { name: 'bonus.mkv', sizeBytes: 5 },
              { name: 'e1.mkv', sizeBytes: 1 },
              { name: 'e2.mkv', sizeBytes: 2 },
            ],
          },
          { name: 'Season 2', sizeBytes: 20, files: [{ name: 'e2.mkv', sizeBytes: 20 }] },
          {
            name: 'Season 3',
            sizeBytes: 9,
            files: [
              { name: 'Dark - S03E09.mkv', sizeBytes: 3 },
              { name: 'Dark - S03E10.mkv', sizeBytes: 3 },
              { name: 'Dark - S03E11.mkv', sizeBytes: 3 },
            ],
          },
        ],
      },
    ]);
  });

  it('gives an empty tree when no file can be placed', () => {
    expect(groupLibraryFiles([file('notes.mkv')], 'tv')).toEqual([]);
  });
});
