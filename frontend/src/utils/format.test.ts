import { describe, expect, it } from 'vitest';

import { episodeCode, formatSize, seasonCode, seasonEpisodeCode } from '@/utils/format';

describe('formatSize', () => {
  it.each([
    [0, '0 MB'],
    [400_000, '0 MB'],
    [500_000, '1 MB'],
    [-1, '0 MB'],
    [999_499_999, '999 MB'],
    [999_999_999, '1000 MB'],
    [1_000_000_000, '1.0 GB'],
    [1_450_000_000, '1.5 GB'],
    [1_449_999_999, '1.4 GB'],
    [1_500_000_000, '1.5 GB'],
    [999_950_000_000, '1000.0 GB'],
    [1_000_000_000_000, '1.0 TB'],
    [2_350_000_000_000, '2.4 TB'],
    [12_345_678_901_234, '12.3 TB'],
    [-2_500_000, '-2 MB'],
    [-5_000_000_000, '-5000 MB'],
  ])('%d bytes show as %s', (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });
});

describe('season and episode codes', () => {
  it.each([
    [1, 7, 'S01', 'E07', 'S01E07'],
    [0, 0, 'S00', 'E00', 'S00E00'],
    [10, 12, 'S10', 'E12', 'S10E12'],
    [100, 1001, 'S100', 'E1001', 'S100E1001'],
  ])('season %d episode %d', (season, episode, seasonText, episodeText, both) => {
    expect([seasonCode(season), episodeCode(episode), seasonEpisodeCode(season, episode)]).toEqual([
      seasonText,
      episodeText,
      both,
    ]);
  });
});
