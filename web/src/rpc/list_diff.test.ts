import { describe, expect, it, vi } from 'vitest';

import { applyListDiff, type ListDiff } from './list_diff';

type Case = { name: string; list: string[]; diffs: ListDiff<string>[]; expected: string[]; skipped?: number };

const cases: Case[] = [
  {
    name: 'remove, pushFront and truncate in one batch',
    list: ['a', 'b', 'c'],
    diffs: [{ op: 'remove', index: 1 }, { op: 'pushFront', value: 'z' }, { op: 'truncate', length: 2 }],
    expected: ['z', 'a'],
  },
  { name: 'truncate beyond the length', list: ['a', 'b'], diffs: [{ op: 'truncate', length: 5 }], expected: ['a', 'b'] },
  { name: 'reset with no values', list: ['a'], diffs: [{ op: 'reset', values: [] }], expected: [] },
  { name: 'append, pushBack', list: ['a'], diffs: [{ op: 'append', values: ['b', 'c'] }, { op: 'pushBack', value: 'd' }], expected: ['a', 'b', 'c', 'd'] },
  { name: 'popFront, popBack', list: ['a', 'b', 'c'], diffs: [{ op: 'popFront' }, { op: 'popBack' }], expected: ['b'] },
  { name: 'insert at the end, set', list: ['a'], diffs: [{ op: 'insert', index: 1, value: 'b' }, { op: 'set', index: 0, value: 'x' }], expected: ['x', 'b'] },
  { name: 'clear', list: ['a', 'b'], diffs: [{ op: 'clear' }], expected: [] },
  { name: 'an unknown op', list: ['a'], diffs: [{ op: 'shuffle' } as unknown as ListDiff<string>], expected: ['a'], skipped: 1 },
  {
    name: 'indexes outside the list',
    list: ['a', 'b'],
    diffs: [
      { op: 'insert', index: 3, value: 'x' },
      { op: 'set', index: 2, value: 'x' },
      { op: 'remove', index: -1 },
      { op: 'remove', index: 2 },
      { op: 'set', index: 0.5, value: 'x' },
    ],
    expected: ['a', 'b'],
    skipped: 5,
  },
];

describe('applyListDiff', () => {
  it.each(cases)('$name', ({ list, diffs, expected, skipped = 0 }) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const before = list.slice();
    const result = applyListDiff(list, diffs);
    expect(result).toEqual(expected);
    expect(Object.keys(result)).toHaveLength(result.length);
    expect(list).toEqual(before);
    expect(result).not.toBe(list);
    expect(warn).toHaveBeenCalledTimes(skipped);
    warn.mockRestore();
  });
});
