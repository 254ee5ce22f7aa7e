import { describe, expect, it } from 'vitest';

import {
  type ConversionNote,
  conversionNote,
  convertingText,
  seasonConversionNotes,
  statusText,
} from '@/features/queue/utils/conversion';
import type { ProgressEntry } from '@/stores/app-store';
import type { ItemConversion } from '@/types/api';

const convert = (quality: ItemConversion['quality'], estimated: number, source: number): ItemConversion => ({
  action: 'convert',
  quality,
  height: quality === '480p' ? 480 : 720,
  estimated_bytes: estimated,
  source_bytes: source,
  container: 'mp4',
});
const keep = (bytes = 8e8): ItemConversion => ({ action: 'keep', estimated_bytes: bytes, source_bytes: bytes });
const refused = (message?: string): ItemConversion => ({
  action: 'refused',
  estimated_bytes: 0,
  source_bytes: 5e9,
  ...(message !== undefined && { message }),
});

describe('conversionNote', () => {
  it.each<[string, ItemConversion | undefined, ConversionNote | null]>([
    ['no conversion (Original)', undefined, null],
    [
      'a conversion, in the panel sizes',
      convert('720p', 3_690_000_000, 41_249_999_999),
      { text: '→ 720p · about 3.7 GB (from 41.2 GB)', refused: false },
    ],
    [
      'a small conversion, in MB',
      convert('480p', 2_440_000, 11_900_000),
      { text: '→ 480p · about 2.4 MB (from 11.9 MB)', refused: false },
    ],
    [
      'a conversion the check names by height only',
      { ...convert(undefined, 1e9, 2e9), height: 1080 },
      { text: '→ 1080p · about 1.0 GB (from 2.0 GB)', refused: false },
    ],
    ['a file at or under the choice', keep(), { text: 'kept as it is', refused: false }],
    [
      'a file that cannot be converted, with the reason',
      refused('ffprobe found no video stream'),
      { text: 'ffprobe found no video stream', refused: true },
    ],
    ['a refusal without a reason', refused(), { text: 'It cannot be converted', refused: true }],
  ])('%s', (_case, conversion, note) => {
    expect(conversionNote(conversion)).toEqual(note);
  });
});

describe('seasonConversionNotes', () => {
  const episodes = (...conversions: (ItemConversion | undefined)[]) =>
    conversions.map((conversion, index) => ({ code: `E0${index + 1}`, conversion }));

  it.each<[string, ReturnType<typeof episodes>, ReturnType<typeof seasonConversionNotes>]>([
    ['Original: nothing', episodes(undefined, undefined), { lines: [], refused: [] }],
    [
      'all to one size: the sums, with no count',
      episodes(convert('720p', 1e9, 3e9), convert('720p', 1.2e9, 4e9)),
      { lines: ['→ 720p · about 2.2 GB (from 7.0 GB)'], refused: [] },
    ],
    ['all kept', episodes(keep(), keep()), { lines: ['kept as they are'], refused: [] }],
    ['one episode kept', episodes(keep()), { lines: ['kept as it is'], refused: [] }],
    [
      'sizes and kept mixed: each line counted',
      episodes(convert('720p', 1e9, 3e9), keep(), convert('480p', 4e8, 2e9), convert('720p', 1e9, 3e9), keep()),
      {
        lines: [
          '2 eps → 720p · about 2.0 GB (from 6.0 GB)',
          '1 ep → 480p · about 400 MB (from 2.0 GB)',
          '2 eps kept as they are',
        ],
        refused: [],
      },
    ],
    [
      'a refused episode is a warning under its code, and counts in no line',
      episodes(convert('720p', 1e9, 3e9), refused('the video is 10-bit AV1, which this ffmpeg cannot read')),
      {
        lines: ['→ 720p · about 1.0 GB (from 3.0 GB)'],
        refused: ['E02: the video is 10-bit AV1, which this ffmpeg cannot read'],
      },
    ],
  ])('%s', (_case, taken, notes) => {
    expect(seasonConversionNotes(taken)).toEqual(notes);
  });
});

describe('the progress of a conversion', () => {
  it.each<[string, ProgressEntry, string]>([
    [
      'with its pace and time left',
      { pct: 42, status: 'converting', speed: 3.14, secondsLeft: 720 },
      'Converting 42 % · 3.1× · 12m left',
    ],
    ['the pace rounded to one decimal', { pct: 5, status: 'converting', speed: 0.96 }, 'Converting 5 % · 1.0×'],
    [
      'a long time left, as the panel writes times',
      { pct: 1, status: 'converting', speed: 0.5, secondsLeft: 7_500 },
      'Converting 1 % · 0.5× · 2h 5m left',
    ],
    [
      'the last seconds',
      { pct: 99, status: 'converting', speed: 4, secondsLeft: 3 },
      'Converting 99 % · 4.0× · 3s left',
    ],
    // ffmpeg's first report, before it has measured anything.
    ['before ffmpeg tells a pace', { pct: 0, status: 'converting', speed: 0 }, 'Converting 0 %'],
    ['read from the record, which keeps no pace', { pct: 30, status: 'converting' }, 'Converting 30 %'],
  ])('%s', (_case, entry, text) => {
    expect(convertingText(entry)).toBe(text);
    expect(statusText(entry)).toBe(text);
  });

  it("leaves a copy's status word as it was", () => {
    expect(statusText({ pct: 42, status: 'copying' })).toBe('Copying');
    expect(statusText({ pct: 100, status: 'verifying' })).toBe('Verifying');
  });
});
