/** Lookups over a room's loaded entries that cost nothing until they are asked: a new message
 * must not rebuild an index of every loaded entry when no row needs it. */
import { entryKey, type EventEntry } from './entry_types';

/** A finder of entries by key, indexing `events` the first time it is asked. */
export function entryLookup(events: readonly EventEntry[]): (key: string) => EventEntry | undefined {
  let byKey: Map<string, EventEntry> | null = null;
  return (key) => {
    byKey ??= new Map(events.map((entry) => [entryKey(entry), entry]));
    return byKey.get(key);
  };
}

/** A day label worked out once per local day: the rows of a window share a handful of days,
 * and each label costs a translation or a date format. Made anew when the day changes, so
 * "Today" and "Yesterday" move on at midnight. */
export function dayLabeller(label: (ts: number) => string): (ts: number) => string {
  const byDay = new Map<number, string>();
  return (ts) => {
    const day = startOfLocalDay(ts);
    let text = byDay.get(day);
    if (text === undefined) {
      text = label(ts);
      byDay.set(day, text);
    }
    return text;
  };
}

/** The start of the local day of `ts`. */
export function startOfLocalDay(ts: number): number {
  return new Date(ts).setHours(0, 0, 0, 0);
}
