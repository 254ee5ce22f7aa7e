import { describe, expect, it } from 'vitest';

import { rovingTarget } from '@/utils/roving-target';

describe('rovingTarget', () => {
  // Ten cards in four columns: rows 0-3, 4-7 and 8-9.
  it.each([
    ['ArrowRight', 0, 1],
    ['ArrowRight', 3, 4],
    ['ArrowRight', 9, null],
    ['ArrowLeft', 4, 3],
    ['ArrowLeft', 0, null],
    ['ArrowDown', 1, 5],
    ['ArrowDown', 7, 9],
    ['ArrowDown', 8, null],
    ['ArrowUp', 9, 5],
    ['ArrowUp', 3, null],
    ['PageDown', 0, 9],
    ['PageUp', 9, 0],
    ['Home', 6, 0],
    ['Home', 0, null],
    ['End', 2, 9],
    ['Tab', 2, null],
    ['a', 2, null],
  ])('in a grid, %s from %d goes to %s', (key, from, to) => {
    expect(rovingTarget(key, from, 10, 4)).toBe(to);
  });

  it.each([
    ['ArrowDown', 0, 1],
    ['ArrowDown', 2, null],
    ['ArrowUp', 1, 0],
    ['ArrowRight', 0, null],
    ['ArrowLeft', 1, null],
    ['End', 0, 2],
  ])('in a list of three, %s from %d goes to %s', (key, from, to) => {
    expect(rovingTarget(key, from, 3)).toBe(to);
  });

  it('has nowhere to go in an empty list', () => {
    expect(rovingTarget('Home', 0, 0)).toBeNull();
  });
});
