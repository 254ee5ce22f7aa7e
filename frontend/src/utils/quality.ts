import type { Quality } from '@/types/api';

// What a batch may write, as the queue panel and the settings offer it: each file as it is, or
// converted on the way to one of three sizes, or to the largest whose file fits FAT32's 4 GiB.
export const QUALITY_CHOICES: { value: Quality; label: string }[] = [
  { value: 'original', label: 'Original' },
  { value: '1080p', label: '1080p · 8 Mbps' },
  { value: '720p', label: '720p · 4 Mbps' },
  { value: '480p', label: '480p · 1.5 Mbps' },
  { value: 'fat32', label: 'Fit FAT32' },
];

// The choices with those that need ffmpeg held back while it cannot be used (`available` false);
// an answer not yet had holds none back: the check says of each item what it would become.
export const qualityChoices = (available: boolean | undefined) =>
  QUALITY_CHOICES.map((choice) => ({ ...choice, disabled: available === false && choice.value !== 'original' }));

// The quality a batch is asked for: the panel's choice, else the saved default; "original" while
// ffmpeg cannot be used, which the select then shows.
export const batchQuality = (chosen: Quality | null, saved: Quality | undefined, available: boolean | undefined) =>
  available === false ? 'original' : (chosen ?? saved ?? 'original');
