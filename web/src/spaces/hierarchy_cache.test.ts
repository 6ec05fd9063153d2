// @vitest-environment jsdom
import { QueryClient } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { forgetLoadedValues } from '../settings/local_value';
import {
  HierarchyPrefetcher,
  hierarchyKey,
  hierarchyQuery,
  loadHierarchy,
  storedHierarchy,
  storeHierarchy,
  type HierarchySource,
} from './hierarchy_cache';
import type { SpaceChild, SpaceHierarchy } from './records';

const USER = '@me:s.org';

function child(id: string, extra: Partial<SpaceChild> = {}): SpaceChild {
  return { id, name: id, memberCount: 2, isSpace: false, joined: false, via: ['s.org'], suggested: false, ...extra };
}

beforeEach(() => {
  localStorage.clear();
  forgetLoadedValues();
});

afterEach(() => vi.restoreAllMocks());

describe('the stored hierarchies', () => {
  it('keep a loaded hierarchy per account, the cut-short flag included', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const answer: SpaceHierarchy = {
      space: child('!top:s', { isSpace: true }),
      children: [child('!a:s', { joinRule: 'public' }), child('!sub:s', { isSpace: true }), child('!a:s', { name: 'again' })],
      complete: false,
    };
    const map = await loadHierarchy({ spaceHierarchy: async () => answer as never }, USER, '!top:s');
    expect(Object.keys(map.rooms)).toEqual(['!top:s', '!a:s', '!sub:s']);
    expect(map.rooms['!a:s']).toMatchObject({ name: '!a:s', join_rule: 'public', room_type: null, via: ['s.org'] });
    expect(map.rooms['!sub:s'].room_type).toBe('m.space');
    expect(map.complete).toBe(false);
    expect(warn).toHaveBeenCalledWith('[space-hierarchy] response truncated', '!top:s');

    forgetLoadedValues();
    expect(storedHierarchy(USER, '!top:s')?.map).toEqual(map);
    expect(storedHierarchy('@other:s.org', '!top:s')).toBeNull();
  });

  it('evict the oldest when a 41st space is stored', () => {
    for (let i = 0; i < 41; i++) storeHierarchy(USER, `!s${i}:s`, { rooms: {}, complete: true }, 1000 + i);
    expect(storedHierarchy(USER, '!s0:s')).toBeNull();
    expect(storedHierarchy(USER, '!s1:s')?.ts).toBe(1001);
    expect(storedHierarchy(USER, '!s40:s')?.ts).toBe(1040);
  });

  it('read unreadable stored data as nothing', () => {
    localStorage.setItem(`hv_space_children::${USER}`, '{"!a:s": {"ts": "x"}, "!b:s": 5}');
    expect(storedHierarchy(USER, '!a:s')).toBeNull();
    expect(storedHierarchy(USER, '!b:s')).toBeNull();
    localStorage.setItem(`hv_space_children::${USER}`, 'not json');
    forgetLoadedValues();
    expect(storedHierarchy(USER, '!a:s')).toBeNull();
  });

  it('start the query from the stored copy with its stored time', () => {
    storeHierarchy(USER, '!top:s', { rooms: {}, complete: true }, 1234);
    const query = hierarchyQuery({ spaceHierarchy: vi.fn() }, USER, '!top:s');
    expect(query.initialData).toEqual({ rooms: {}, complete: true });
    expect(query.initialDataUpdatedAt).toBe(1234);
  });
});

describe('prefetching sub-spaces', () => {
  it('loads at most two at a time, follows sub-spaces, skips fresh ones and ignores failures', async () => {
    const tree: Record<string, string[]> = {
      '!top:s': ['!a:s', '!b:s', '!c:s'],
      '!a:s': ['!a1:s'],
      '!b:s': [],
      '!c:s': [],
      '!a1:s': ['!top:s'],
    };
    let running = 0;
    let most = 0;
    const asked: string[] = [];
    const client: HierarchySource = {
      spaceHierarchy: (async (id: string) => {
        asked.push(id);
        running++;
        most = Math.max(most, running);
        await new Promise((resolve) => setTimeout(resolve, 5));
        running--;
        if (id === '!b:s') throw new Error('down');
        return {
          space: child(id, { isSpace: true }),
          children: (tree[id] ?? []).map((sub) => child(sub, { isSpace: true })),
          complete: true,
        };
      }) as never,
    };
    const queries = new QueryClient();
    queries.setQueryData(hierarchyKey('!c:s'), { rooms: {}, complete: true });
    const prefetcher = new HierarchyPrefetcher(queries, client, USER);
    prefetcher.prefetch(['!top:s']);
    await vi.waitFor(() => expect(asked).toContain('!a1:s'));
    await vi.waitFor(() => expect(running).toBe(0));
    expect(most).toBe(2);
    expect(asked.sort()).toEqual(['!a1:s', '!a:s', '!b:s', '!top:s']);
  });
});
