/** Matching loaded events against a search text: case-insensitive over the body, the HTML body,
 * the sender's name and a picture's caption. */
import type { EventEntry } from './entry_types';

export function searchMatches(events: readonly EventEntry[], query: string, nameOf: (entry: EventEntry) => string): EventEntry[] {
  const needle = query.trim().toLowerCase();
  if (!needle) return [];
  return events.filter((entry) => {
    const content = entry.content;
    const texts = [nameOf(entry)];
    if ('body' in content) texts.push(content.body);
    if ('html' in content && content.html) texts.push(content.html);
    if ('media' in content) texts.push(content.media.caption ?? '');
    return texts.some((text) => text.toLowerCase().includes(needle));
  });
}
