import { describe, expect, it } from 'vitest';

import { clockOf, levelOf, normalisedWaveform, waveformOf } from './waveform';

describe('waveformOf', () => {
  const levels = (count: number) => Array.from({ length: count }, (_, index) => (index % 10) / 10);

  it.each([
    [1_000, 8],
    [10_000, 40],
    [35_000, 120],
    [40_000, 120],
  ])('a recording of %i ms has %i bars', (durationMs, bars) => {
    expect(waveformOf(levels(500), durationMs)).toHaveLength(bars);
  });

  it('takes the loudest level of each share, on a scale to 1024, and gives none without samples', () => {
    expect(waveformOf([0.1, 0.5, 0.2, 1.4, 0, 0, 0.25, 0.75], 2_000)).toEqual([102, 512, 205, 1024, 0, 0, 256, 768]);
    expect(waveformOf([0.1, 0.9, 0.3, 0.2, 0.4, 0.6, 0.8, 0.1, 0.2, 0.3, 0.5, 0.7, 0.6, 0.5, 0.4, 0.1], 1_000)).toEqual([922, 307, 614, 819, 307, 717, 614, 410]);
    expect(waveformOf([], 5_000)).toEqual([]);
  });

  it('repeats the few samples of a short recording over every bar', () => {
    expect(waveformOf([0.5], 1_000)).toEqual(new Array(8).fill(512));
  });
});

describe('levels and times', () => {
  it('reads silence as 0 and a full swing as 1', () => {
    expect(levelOf(new Uint8Array(64).fill(128))).toBe(0);
    expect(levelOf(Uint8Array.from({ length: 64 }, (_, index) => (index % 2 ? 0 : 255)))).toBe(1);
  });

  it('scales received waveforms to 0–1', () => {
    expect(normalisedWaveform([0, 512, 1024])).toEqual([0, 0.5, 1]);
    expect(normalisedWaveform([0, 0.5, 1])).toEqual([0, 0.5, 1]);
  });

  it.each([
    [0, false, '0:00'],
    [59_600, false, '1:00'],
    [754_000, true, '12:34'],
    [5_000, true, '00:05'],
  ])('%i ms reads %s', (ms, pad, text) => {
    expect(clockOf(ms, pad as boolean)).toBe(text);
  });
});
