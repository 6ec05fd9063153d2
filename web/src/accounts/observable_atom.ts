import { atom, type Atom } from 'jotai';

import type { ObservableValue } from './observable_value';

/** A read-only atom that shows a page-wide value: it reads the value itself, so an atom store
 * built later (a new account's) starts from the current value, and it follows changes while
 * mounted. */
export function observableAtom<T>(value: ObservableValue<T>): Atom<T> {
  const version = atom(0);
  version.onMount = (set) => value.subscribe(() => set((n) => n + 1));
  return atom((get) => {
    get(version);
    return value.get();
  });
}
