import { describe, expect, it } from 'vitest';

import { TEXT_SIZE_STOPS, nearestStopIndex } from './text_size';

describe('the text size slider', () => {
  it.each([
    [15, 15],
    [17, 16], // a tie goes to the smaller stop
    [13, 12],
    [19, 18],
    [22, 20],
    [8, 12],
    [48, 24],
  ])('shows %i px at the %i px stop', (size, stop) => {
    expect(TEXT_SIZE_STOPS[nearestStopIndex(size)]).toBe(stop);
  });
});
