import { describe, expect, it } from 'vitest';

import {
  episodeCode,
  formatDuration,
  formatSeconds,
  formatSize,
  formatSpeed,
  seasonCode,
  seasonEpisodeCode,
} from '@/utils/format';

describe('formatSize', () => {
  it.each([
    [0, '0 B'],
    [999, '999 B'],
    [1_000, '1.0 kB'],
    [99_949, '99.9 kB'],
    [99_950, '100 kB'],
    [400_000, '400 kB'],
    [500_000, '500 kB'],
    [949_999, '950 kB'],
    [999_499, '999 kB'],
    [999_500, '1.0 MB'],
    [999_960, '1.0 MB'],
    [1_000_000, '1.0 MB'],
    [1_449_999, '1.4 MB'],
    [1_450_000, '1.5 MB'],
    [5_600_000, '5.6 MB'],
    [59_000_000, '59.0 MB'],
    [600_000_000, '600 MB'],
    [949_949_999, '950 MB'],
    [999_600_000, '1.0 GB'],
    [1_500_000_000, '1.5 GB'],
    [4_294_967_295, '4.3 GB'],
    [7_200_000_000, '7.2 GB'],
    [25_123_456_789, '25.1 GB'],
    [41_249_999_999, '41.2 GB'],
    [123_456_789_012, '123 GB'],
    [999_950_000_000, '1.0 TB'],
    [2_350_000_000_000, '2.4 TB'],
    [2_500_000_000_000, '2.5 TB'],
    [18_000_000_000_000, '18.0 TB'],
    [1_500_000_000_000_000, '1500 TB'],
    [-1, '-1 B'],
    [-2_500_000, '-2.5 MB'],
    [-10_000_000_000, '-10.0 GB'],
    [-600_000_000, '-600 MB'],
  ])('%d bytes show as %s', (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });
});

describe('formatSpeed', () => {
  it.each([
    [0, '0.0 kB/s'],
    [49, '0.0 kB/s'],
    [50, '0.1 kB/s'],
    [999, '1.0 kB/s'],
    [512_000, '512 kB/s'],
    [949_999, '950 kB/s'],
    [1_000_000, '1.0 MB/s'],
    [87_650_000, '87.7 MB/s'],
    [1_200_000_000, '1.2 GB/s'],
  ])('%d bytes a second show as %s', (speed, text) => {
    expect(formatSpeed(speed)).toBe(text);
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

describe('formatDuration and formatSeconds', () => {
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

  it.each([
    [0, '0s'],
    [-3, '0s'],
    [0.4, '0s'],
    [44.5, '45s'],
    [44.6, '45s'],
    [59.4, '59s'],
    [60, '1m'],
    [185, '3m 5s'],
    [3599, '59m 59s'],
    [3600, '1h'],
    [7625, '2h 7m'],
    [7_259, '2h'],
    [90_000, '25h'],
  ])('%s seconds show as "%s"', (seconds, text) => {
    expect(formatSeconds(seconds)).toBe(text);
  });
});
