/** The favourite GIFs, synced in account data: `https://` addresses only, no duplicates, at most
 * 50, newest first. An older page kept them in local storage; they are merged in once. */

export const GIF_FAVOURITES_TYPE = 'org.halvorsine.gif_favourites';
export const LEGACY_GIF_FAVOURITES_KEY = 'hv_gif_favourites';
export const FAVOURITES_LIMIT = 50;

function cleaned(urls: readonly unknown[]): string[] {
  const out: string[] = [];
  for (const url of urls) {
    if (typeof url === 'string' && url.startsWith('https://') && !out.includes(url)) out.push(url);
  }
  return out.slice(0, FAVOURITES_LIMIT);
}

export function readFavourites(content: unknown): string[] {
  const urls = (content as { urls?: unknown } | null | undefined)?.urls;
  return Array.isArray(urls) ? cleaned(urls) : [];
}

/** The address first, or taken out when it is already there; a full list takes no more. */
export function toggleFavourite(list: readonly string[], url: string): string[] {
  if (list.includes(url)) return list.filter((known) => known !== url);
  if (list.length >= FAVOURITES_LIMIT) return [...list];
  return cleaned([url, ...list]);
}

/** The addresses of the older local list: plain addresses or GIF objects. */
export function legacyFavourites(stored: unknown): string[] {
  if (!Array.isArray(stored)) return [];
  return cleaned(
    stored.map((item) => {
      if (typeof item === 'string') return item;
      const images = (item as { images?: Record<string, { url?: unknown } | undefined> } | null)?.images;
      return images?.downsized?.url ?? images?.original?.url ?? images?.fixed_width?.url;
    }),
  );
}

/** The synced list with the older local one after it, cut to the limit. */
export function mergeFavourites(synced: readonly string[], legacy: readonly string[]): string[] {
  return cleaned([...synced, ...legacy]);
}
