import { describe, expect, it } from 'vitest';

import argumentListsText from '../../../core/rpc/arg_lists.inc?raw';
import methodListText from '../../../core/rpc/method_list.inc?raw';
import { METHOD_TABLE } from './method_table';

// The core declares its remote surface in one list; the page's table must name the same
// methods, in the same order, with the same targets and argument counts.

function coreArgumentLists(): Map<string, string[]> {
  const lists = new Map<string, string[]>();
  for (const [, name, rest] of argumentListsText.matchAll(/^HALVORSINE_RPC_ARGS\((\w+), \w+(.*)\)$/gm)) {
    lists.set(name, rest.split(',').map((element) => element.trim()).filter(Boolean));
  }
  return lists;
}

function coreMethods() {
  const lists = coreArgumentLists();
  return [...methodListText.matchAll(/^HALVORSINE_RPC_METHOD\(\d+, \w+, (\w+), (\w+), (\w+), (\w+), /gm)].map(
    ([, className, method, self, list]) => {
      const elements = lists.get(list)!;
      let optional = 0;
      while (optional < elements.length && elements[elements.length - 1 - optional].startsWith('element::Opt')) optional++;
      return { class: className, method, self: self === 'true', args: elements.length, optional };
    },
  );
}

describe('the method table', () => {
  it('mirrors the core\'s methods, targets and arguments', () => {
    const page = METHOD_TABLE.filter((row) => row.class !== 'RoomListSubscription').map((row) => ({
      class: row.class,
      method: row.method,
      self: row.self,
      args: row.args,
      optional: 'optional' in row ? row.optional : 0,
    }));
    expect(page).toEqual(coreMethods());
  });

  it('holds 238 methods, the client\'s split as the page uses them', () => {
    expect(METHOD_TABLE).toHaveLength(238);
    const count = (className: string, use?: string, self?: boolean) =>
      METHOD_TABLE.filter(
        (row) => row.class === className && (use === undefined || row.use === use) && (self === undefined || row.self === self),
      ).length;
    expect(count('HalvorClient', 'accessor')).toBe(2);
    expect(count('HalvorClient', 'call', false)).toBe(13);
    expect(count('HalvorClient', 'watch')).toBe(20);
    expect(count('HalvorClient', 'call', true)).toBe(150);
    expect(METHOD_TABLE.filter((row) => row.use === 'watch')).toHaveLength(24);
  });
});
