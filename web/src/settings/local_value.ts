import { useCallback, useSyncExternalStore } from 'react';

/** Values kept in local storage as JSON, shared by every view of the window: a write reaches
 * all readers at once, and a change of a global value in another window (its storage event)
 * too. Unreadable JSON reads as the default; a storage that refuses a write keeps the value in
 * memory for this window. */

const ANONYMOUS = '__anon__';

/** The key of a per-account value: the key, "::" and the account's user id. */
export function accountKey(key: string, userId: string | null | undefined): string {
  return `${key}::${userId || ANONYMOUS}`;
}

type Listener = () => void;

const memory = new Map<string, unknown>();
const listeners = new Map<string, Set<Listener>>();
/** Keys whose changes in other windows are followed (global values). */
const followed = new Set<string>();

function readStorage(key: string): { found: boolean; value?: unknown } {
  let text: string | null;
  try {
    text = localStorage.getItem(key);
  } catch {
    return { found: false };
  }
  if (text === null) return { found: false };
  try {
    return { found: true, value: JSON.parse(text) };
  } catch {
    return { found: false };
  }
}

function notify(key: string): void {
  for (const listener of listeners.get(key) ?? []) listener();
}

/** The value under the key, or the default when there is none or it is unreadable. */
export function readValue<T>(key: string, fallback: T): T {
  if (memory.has(key)) return memory.get(key) as T;
  const stored = readStorage(key);
  const value = stored.found ? (stored.value as T) : fallback;
  memory.set(key, value);
  return value;
}

export function writeValue<T>(key: string, value: T): void {
  memory.set(key, value);
  try {
    localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // Full or unavailable: the value lives in memory only.
  }
  notify(key);
}

/** Drops the value, in memory and in storage. */
export function removeValue(key: string): void {
  memory.delete(key);
  try {
    localStorage.removeItem(key);
  } catch {
    // Nothing stored to remove.
  }
  notify(key);
}

function onStorage(event: StorageEvent): void {
  if (event.key === null) {
    for (const key of followed) reloadFromStorage(key);
  } else if (followed.has(event.key)) {
    reloadFromStorage(event.key);
  }
}

function reloadFromStorage(key: string): void {
  memory.delete(key);
  notify(key);
}

let listening = false;

function subscribe(key: string, follow: boolean, listener: Listener): () => void {
  let set = listeners.get(key);
  if (!set) listeners.set(key, (set = new Set()));
  set.add(listener);
  if (follow) followed.add(key);
  if (follow && !listening && typeof window !== 'undefined') {
    window.addEventListener('storage', onStorage);
    listening = true;
  }
  return () => {
    set.delete(listener);
  };
}

function useStoredValue<T>(key: string, fallback: T, follow: boolean): [T, (value: T) => void] {
  const value = useSyncExternalStore(
    useCallback((listener: Listener) => subscribe(key, follow, listener), [key, follow]),
    () => readValue(key, fallback),
  );
  const set = useCallback((next: T) => writeValue(key, next), [key]);
  return [value, set];
}

/** A value shared by all accounts; follows changes made in other windows. */
export function useGlobalValue<T>(key: string, fallback: T): [T, (value: T) => void] {
  return useStoredValue(key, fallback, true);
}

/** A value of the given account (none: the anonymous slot); changes in other windows are not
 * followed. */
export function useAccountValue<T>(key: string, fallback: T, userId: string | null): [T, (value: T) => void] {
  return useStoredValue(accountKey(key, userId), fallback, false);
}

/** Forgets every value held in memory (tests, and a page that changes account). */
export function forgetLoadedValues(): void {
  memory.clear();
}
