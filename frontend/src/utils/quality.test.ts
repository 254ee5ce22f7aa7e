import { describe, expect, it } from 'vitest';

import type { Quality } from '@/types/api';
import { batchQuality, QUALITY_CHOICES, qualityChoices } from '@/utils/quality';

const disabled = (available: boolean | undefined) =>
  qualityChoices(available)
    .filter((choice) => choice.disabled)
    .map(({ label }) => label);

describe('the quality choices', () => {
  it('name the five choices in the order offered', () => {
    expect(QUALITY_CHOICES.map(({ label }) => label)).toEqual([
      'Original',
      '1080p · 8 Mbps',
      '720p · 4 Mbps',
      '480p · 1.5 Mbps',
      'Fit FAT32',
    ]);
  });

  it.each<[string, boolean | undefined, string[]]>([
    ['ffmpeg works: none held back', true, []],
    ['ffmpeg not known yet: none held back', undefined, []],
    ['no ffmpeg: all but Original', false, ['1080p · 8 Mbps', '720p · 4 Mbps', '480p · 1.5 Mbps', 'Fit FAT32']],
  ])('%s', (_case, available, held) => {
    expect(disabled(available)).toEqual(held);
  });
});

describe('batchQuality', () => {
  it.each<[string, Quality | null, Quality | undefined, boolean | undefined, Quality]>([
    ['the saved default', null, '720p', true, '720p'],
    ['the panel choice over it', '480p', '720p', true, '480p'],
    ['Original chosen over a saved conversion', 'original', 'fat32', true, 'original'],
    ['a settings file older than the setting', null, undefined, true, 'original'],
    ['while ffmpeg is not known yet', '480p', '720p', undefined, '480p'],
    ['without ffmpeg, whatever was chosen', '480p', '720p', false, 'original'],
  ])('%s', (_case, chosen, saved, available, quality) => {
    expect(batchQuality(chosen, saved, available)).toBe(quality);
  });
});
