/** One change of a live list, as the core sends it (a batch of these per event). */
export type ListDiff<T> =
  | { op: 'append'; values: T[] }
  | { op: 'clear' }
  | { op: 'pushFront'; value: T }
  | { op: 'pushBack'; value: T }
  | { op: 'popFront' }
  | { op: 'popBack' }
  | { op: 'insert'; index: number; value: T }
  | { op: 'set'; index: number; value: T }
  | { op: 'remove'; index: number }
  | { op: 'truncate'; length: number }
  | { op: 'reset'; values: T[] };

function isIndex(index: unknown, limit: number): index is number {
  return Number.isInteger(index) && (index as number) >= 0 && (index as number) <= limit;
}

/** Applies one diff to the list in place. Answers false when the diff was skipped. */
function applyOne<T>(list: T[], diff: ListDiff<T>): boolean {
  switch (diff.op) {
    case 'append':
      list.push(...(diff.values ?? []));
      return true;
    case 'clear':
      list.length = 0;
      return true;
    case 'pushFront':
      list.unshift(diff.value);
      return true;
    case 'pushBack':
      list.push(diff.value);
      return true;
    case 'popFront':
      list.shift();
      return true;
    case 'popBack':
      list.pop();
      return true;
    case 'insert':
      if (!isIndex(diff.index, list.length)) return false;
      list.splice(diff.index, 0, diff.value);
      return true;
    case 'set':
      if (!isIndex(diff.index, list.length - 1)) return false;
      list[diff.index] = diff.value;
      return true;
    case 'remove':
      if (!isIndex(diff.index, list.length - 1)) return false;
      list.splice(diff.index, 1);
      return true;
    case 'truncate':
      if (diff.length < list.length) list.length = Math.max(0, diff.length);
      return true;
    case 'reset':
      list.splice(0, list.length, ...(diff.values ?? []));
      return true;
    default:
      return false;
  }
}

/** Folds a batch of diffs into a new array; the given list stays untouched. A diff of an
 * unknown kind, or whose index lies outside the list, is skipped and logged, so the result is
 * never a sparse array. */
export function applyListDiff<T>(list: readonly T[], diffs: readonly ListDiff<T>[]): T[] {
  const next = list.slice();
  for (const diff of diffs) {
    if (!applyOne(next, diff)) console.warn('[halvorsine-core] list diff skipped', diff);
  }
  return next;
}
