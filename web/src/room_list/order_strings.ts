/** Order strings of space children (and the space bar): 1 to 50 printable characters, compared
 * as text. A new key between two neighbours is found digit by digit, each character standing
 * for its code minus 32 (0 for a space, 94 for "~"). */

export const MAX_ORDER_LENGTH = 50;
const BASE = 95;

export function isValidOrder(order: unknown): order is string {
  if (typeof order !== 'string' || order.length < 1 || order.length > MAX_ORDER_LENGTH) return false;
  for (let i = 0; i < order.length; i++) {
    const code = order.charCodeAt(i);
    if (code < 32 || code > 126) return false;
  }
  return true;
}

function digit(text: string, position: number): number {
  return position < text.length ? text.charCodeAt(position) - 32 : 0;
}

/** A key that sorts after `lower` (or first, for null) and before `upper` (or last, for null);
 * null when none fits within 50 characters. */
export function orderBetween(lower: string | null, upper: string | null): string | null {
  const low = lower ?? '';
  let bounded = upper !== null;
  let key = '';
  for (let position = 0; position < MAX_ORDER_LENGTH; position++) {
    const a = digit(low, position);
    const b = bounded ? digit(upper!, position) : BASE;
    if (b - a > 1) return key + String.fromCharCode(Math.floor((a + b) / 2) + 32);
    // From the first place where the upper key is larger, anything longer than the lower key
    // already sorts before it.
    if (b > a) bounded = false;
    key += String.fromCharCode(a + 32);
  }
  return null;
}

/** Fresh keys for a whole list in order, each the midpoint after the one before. Throws when
 * the list is too long for valid keys, so that nothing invalid is ever written. */
export function renumber(count: number): string[] {
  const keys: string[] = [];
  let previous: string | null = null;
  for (let i = 0; i < count; i++) {
    let key = orderBetween(previous, null);
    if (key === null && previous !== null) key = previous + '~';
    if (key === null || !isValidOrder(key)) throw new Error('too many rooms to order');
    keys.push(key);
    previous = key;
  }
  return keys;
}

/** The writes that put `moved` between its new neighbours in `ids` (the new order): one key
 * when the neighbours leave room for it, else fresh keys for the whole scope, only the
 * changed ones. `orders` holds the current key of each id (absent or invalid as missing). */
export function orderWrites(
  ids: readonly string[],
  moved: string,
  orders: ReadonlyMap<string, string | null | undefined>,
): Map<string, string> {
  const at = ids.indexOf(moved);
  const valid = (id: string | undefined) => {
    if (id === undefined) return null;
    const order = orders.get(id);
    return isValidOrder(order) ? order : undefined;
  };
  const lower = valid(ids[at - 1]);
  const upper = valid(ids[at + 1]);
  if (lower !== undefined && upper !== undefined) {
    const key = orderBetween(lower, upper);
    if (key !== null) return new Map([[moved, key]]);
  }
  const fresh = renumber(ids.length);
  const writes = new Map<string, string>();
  ids.forEach((id, i) => {
    if (orders.get(id) !== fresh[i]) writes.set(id, fresh[i]);
  });
  return writes;
}
