import { describe, expect, it } from 'vitest';

import { countOf } from '@/utils/plural';

describe('countOf', () => {
  it.each<[number, string, string | undefined, string]>([
    [0, 'movie', undefined, '0 movies'],
    [1, 'movie', undefined, '1 movie'],
    [2, 'movie', undefined, '2 movies'],
    [1, 'episode', undefined, '1 episode'],
    [13, 'episode', undefined, '13 episodes'],
    [1, 'series', 'series', '1 series'],
    [3, 'series', 'series', '3 series'],
  ])('%i %s', (count, noun, plural, text) => {
    expect(countOf(count, noun, plural)).toBe(text);
  });
});
