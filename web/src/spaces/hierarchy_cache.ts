/** The page's cache of space hierarchies: one query per space (key "spaceChildren" and the
 * space id) holding the space's entries by room id, kept in local storage per account so that
 * switching spaces, and a restart, show the tree at once. */
import type { QueryClient } from '@tanstack/react-query';

import { accountKey, readValue, writeValue } from '../settings/local_value';
import type { SpaceChild, SpaceHierarchy } from './records';

/** One room or space of a hierarchy. */
export interface HierarchyEntry {
  room_id: string;
  name: string;
  avatar_url: string | null;
  topic: string | null;
  canonical_alias: string | null;
  num_joined_members: number;
  join_rule: string | null;
  room_type: string | null;
  world_readable: boolean;
  children_count: number;
  suggested: boolean;
  via: string[];
}

/** A loaded hierarchy: its entries by room id (the space's own entry first, then the children
 * in the server's order), and whether the core read it to the end. */
export interface HierarchyMap {
  rooms: Record<string, HierarchyEntry>;
  complete: boolean;
}

interface StoredHierarchy {
  ts: number;
  rooms: Record<string, HierarchyEntry>;
  complete?: boolean;
}

export const HIERARCHY_STORAGE_KEY = 'hv_space_children';
export const STORED_HIERARCHY_LIMIT = 40;
export const HIERARCHY_FRESH_MS = 60_000;
export const HIERARCHY_KEEP_MS = 300_000;

export function hierarchyKey(spaceId: string): readonly [string, string] {
  return ['spaceChildren', spaceId];
}

function entryOf(child: SpaceChild): HierarchyEntry {
  return {
    room_id: child.id,
    name: child.name,
    avatar_url: child.avatarUrl ?? null,
    topic: child.topic ?? null,
    canonical_alias: child.canonicalAlias ?? null,
    num_joined_members: child.memberCount ?? 0,
    join_rule: child.joinRule ?? null,
    room_type: child.isSpace ? 'm.space' : null,
    world_readable: child.worldReadable === true,
    children_count: child.childrenCount ?? 0,
    suggested: child.suggested === true,
    via: Array.isArray(child.via) ? child.via.filter((server) => typeof server === 'string') : [],
  };
}

/** The map of a core answer. */
export function hierarchyMapOf(hierarchy: SpaceHierarchy): HierarchyMap {
  const rooms: Record<string, HierarchyEntry> = {};
  for (const child of [hierarchy.space, ...(hierarchy.children ?? [])]) {
    if (child && typeof child.id === 'string' && !(child.id in rooms)) rooms[child.id] = entryOf(child);
  }
  return { rooms, complete: hierarchy.complete !== false };
}

function storageKey(userId: string | null): string {
  return accountKey(HIERARCHY_STORAGE_KEY, userId);
}

/** The stored hierarchy of a space with its time, or null. */
export function storedHierarchy(userId: string | null, spaceId: string): { ts: number; map: HierarchyMap } | null {
  const all = readValue<Record<string, StoredHierarchy> | null>(storageKey(userId), null);
  const stored = all && typeof all === 'object' ? all[spaceId] : undefined;
  if (!stored || typeof stored.ts !== 'number' || typeof stored.rooms !== 'object' || stored.rooms === null) {
    return null;
  }
  return { ts: stored.ts, map: { rooms: stored.rooms, complete: stored.complete !== false } };
}

/** Stores a space's hierarchy; only the most recently stored spaces are kept. A full storage
 * keeps the value in memory. */
export function storeHierarchy(userId: string | null, spaceId: string, map: HierarchyMap, now = Date.now()): void {
  const key = storageKey(userId);
  const all = { ...readValue<Record<string, StoredHierarchy> | null>(key, null) };
  all[spaceId] = { ts: now, rooms: map.rooms, complete: map.complete };
  const kept = Object.entries(all)
    .filter(([, value]) => value && typeof value.ts === 'number')
    .sort(([, a], [, b]) => b.ts - a.ts)
    .slice(0, STORED_HIERARCHY_LIMIT);
  writeValue(key, Object.fromEntries(kept));
}

export interface HierarchySource {
  spaceHierarchy<T>(spaceId: string): Promise<T>;
}

/** Loads a space's hierarchy from the core and stores it. A hierarchy the core cut short is
 * kept as far as it came. */
export async function loadHierarchy(client: HierarchySource, userId: string | null, spaceId: string): Promise<HierarchyMap> {
  const answer = await client.spaceHierarchy<SpaceHierarchy>(spaceId);
  const map = hierarchyMapOf(answer);
  if (!map.complete) console.warn('[space-hierarchy] response truncated', spaceId);
  storeHierarchy(userId, spaceId, map);
  return map;
}

/** The query of one space's hierarchy, starting from the stored copy when there is one. */
export function hierarchyQuery(client: HierarchySource, userId: string | null, spaceId: string) {
  const stored = storedHierarchy(userId, spaceId);
  return {
    queryKey: hierarchyKey(spaceId),
    queryFn: () => loadHierarchy(client, userId, spaceId),
    staleTime: HIERARCHY_FRESH_MS,
    gcTime: HIERARCHY_KEEP_MS,
    retry: 1,
    initialData: stored?.map,
    initialDataUpdatedAt: stored?.ts,
  };
}

/** The sub-spaces a hierarchy lists (other than the space itself). */
export function subspacesOf(spaceId: string, map: HierarchyMap | undefined): string[] {
  if (!map) return [];
  return Object.values(map.rooms)
    .filter((entry) => entry.room_type === 'm.space' && entry.room_id !== spaceId)
    .map((entry) => entry.room_id);
}

/** Loads spaces' hierarchies in the background, two at a time: spaces loaded in the last minute
 * or being loaded are skipped, failures are ignored, and each loaded space queues its own
 * sub-spaces in turn. */
export class HierarchyPrefetcher {
  private readonly queue: string[] = [];
  private readonly running = new Set<string>();
  private workers = 0;

  constructor(
    private readonly queries: QueryClient,
    private readonly client: HierarchySource,
    private readonly userId: string | null,
    private readonly now: () => number = Date.now,
  ) {}

  prefetch(spaceIds: readonly string[]): void {
    for (const id of spaceIds) if (!this.queue.includes(id)) this.queue.push(id);
    while (this.workers < 2 && this.queue.length > 0) {
      this.workers++;
      void this.work().finally(() => this.workers--);
    }
  }

  private isFresh(spaceId: string): boolean {
    const state = this.queries.getQueryState(hierarchyKey(spaceId));
    return !!state && state.status === 'success' && this.now() - state.dataUpdatedAt < HIERARCHY_FRESH_MS;
  }

  private async work(): Promise<void> {
    for (let id = this.queue.shift(); id !== undefined; id = this.queue.shift()) {
      if (this.running.has(id) || this.isFresh(id)) continue;
      this.running.add(id);
      try {
        const map = await this.queries.fetchQuery({ ...hierarchyQuery(this.client, this.userId, id), retry: 0 });
        this.prefetch(subspacesOf(id, map));
      } catch {
        // A background load that fails leaves the space to its own view.
      } finally {
        this.running.delete(id);
      }
    }
  }
}
