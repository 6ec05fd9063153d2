/** The GIF search service: its version-1 GIF endpoints' base address and its key come from the
 * build's configuration (`VITE_GIF_API_BASE`, `VITE_GIF_API_KEY`); no key is built in, and
 * without both the GIF tab says the service is not configured. */

export interface GifService {
  base: string;
  apiKey: string;
}

export interface GifImage {
  url?: string;
  width?: string | number;
  height?: string | number;
}

export interface Gif {
  id: string;
  title: string;
  images: Partial<Record<'downsized' | 'original' | 'fixed_width' | 'fixed_height', GifImage>>;
}

export const GIF_RESULTS = 30;

export function configuredGifService(
  base: string | undefined = import.meta.env.VITE_GIF_API_BASE,
  apiKey: string | undefined = import.meta.env.VITE_GIF_API_KEY,
): GifService | null {
  const trimmedBase = base?.trim().replace(/\/+$/, '');
  const trimmedKey = apiKey?.trim();
  return trimmedBase && trimmedKey ? { base: trimmedBase, apiKey: trimmedKey } : null;
}

function gifsOf(body: unknown): Gif[] {
  const data = (body as { data?: unknown } | null)?.data;
  if (!Array.isArray(data)) return [];
  return data.filter(
    (item): item is Gif => typeof item === 'object' && item !== null && typeof (item as Gif).id === 'string' && typeof (item as Gif).images === 'object',
  );
}

/** Trending GIFs, or the results of a search when a query is given. */
export async function fetchGifs(service: GifService, query: string | null, signal?: AbortSignal): Promise<Gif[]> {
  const params = new URLSearchParams(query ? { q: query, api_key: service.apiKey, limit: String(GIF_RESULTS) } : { api_key: service.apiKey, limit: String(GIF_RESULTS) });
  const response = await fetch(`${service.base}/${query ? 'search' : 'trending'}?${params}`, { signal });
  if (!response.ok) throw new Error(`the GIF service answered ${response.status}`);
  return gifsOf(await response.json());
}

export function gifSource(gif: Gif): string | null {
  return gif.images.downsized?.url ?? gif.images.original?.url ?? null;
}

/** Width over height of the fixed-width rendition (else fixed-height); 1 when unusable. */
export function gifAspect(gif: Gif): number {
  for (const image of [gif.images.fixed_width, gif.images.fixed_height]) {
    const width = Number(image?.width);
    const height = Number(image?.height);
    if (Number.isFinite(width) && Number.isFinite(height) && width > 0 && height > 0) return width / height;
  }
  return 1;
}

/** Two columns: each item goes where the sum of aspect ratios is smaller, left on a tie. */
export function twoColumns<T>(items: readonly T[], aspect: (item: T) => number): [T[], T[]] {
  const columns: [T[], T[]] = [[], []];
  const sums = [0, 0];
  for (const item of items) {
    const side = sums[1] < sums[0] ? 1 : 0;
    columns[side].push(item);
    sums[side] += aspect(item);
  }
  return columns;
}
