import { describe, expect, it } from 'vitest';

import {
  episodeCode,
  formatDiskSize,
  formatDuration,
  formatSeasonSize,
  formatSize,
  seasonCode,
  seasonEpisodeCode,
} from '@/utils/format';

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

describe('formatDiskSize', () => {
  it.each([
    [0, '0 B'],
    [999_999, '999999 B'],
    [1_000_000, '1.0 MB'],
    [2_500_000, '2.5 MB'],
    [1_449_999, '1.4 MB'],
    [1_450_000, '1.5 MB'],
    [999_949_999, '999.9 MB'],
    [999_950_000, '1000.0 MB'],
    [1_000_000_000, '1.0 GB'],
    [4_000_000_000, '4.0 GB'],
    [25_123_456_789, '25.1 GB'],
    [1_000_000_000_000, '1.0 TB'],
    [2_350_000_000_000, '2.4 TB'],
    [18_000_000_000_000, '18.0 TB'],
  ])('%d bytes show as %s', (bytes, text) => {
    expect(formatDiskSize(bytes)).toBe(text);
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

describe('formatSeasonSize', () => {
  it.each([
    [0, '0 MB'],
    [499_999, '0 MB'],
    [999_999_999, '1000 MB'],
    [1_000_000_000, '1.0 GB'],
    [1_450_000_000, '1.5 GB'],
    [12_340_000_000, '12.3 GB'],
    // no TB step
    [2_500_000_000_000, '2500.0 GB'],
  ])('%d bytes show as %s', (bytes, text) => {
    expect(formatSeasonSize(bytes)).toBe(text);
  });
});

describe('formatDuration', () => {
  it.each([
    [0, ''],
    [undefined, ''],
    [1, '1m'],
    [45, '45m'],
    [59, '59m'],
    [60, '1h'],
    [61, '1h 1m'],
    [135, '2h 15m'],
    [600, '10h'],
  ])('%s minutes show as "%s"', (minutes, text) => {
    expect(formatDuration(minutes)).toBe(text);
  });
});
