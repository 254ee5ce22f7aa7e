import { describe, expect, it } from 'vitest';

import { plural } from '@/utils/plural';

describe('plural', () => {
  it.each([
    [0, 'file', undefined, '0 files'],
    [1, 'file', undefined, '1 file'],
    [2, 'file', undefined, '2 files'],
    [1, 'movie', undefined, '1 movie'],
    [12, 'subtitle', undefined, '12 subtitles'],
    [1, 'series', 'series', '1 series'],
    [3, 'series', 'series', '3 series'],
  ])('%d %s', (count, noun, nouns, text) => {
    expect(plural(count, noun, nouns)).toBe(text);
  });
});
