/** Image packs as stored (room state or account data) and as edited: reading a room's packs
 * from both state types, the editor's state, new images' shortcodes, and the content written
 * back. Images whose address is not `mxc://` are refused: every reader would fetch it from an
 * outside server. */
import type { StatePairs } from '../../message_body/room_emoticons';

export type Usage = 'emoticon' | 'sticker';
export type UsageChoice = 'emoticon' | 'sticker' | 'both';

export interface ImageInfo {
  w?: number;
  h?: number;
  size?: number;
  mimetype?: string;
  is_animated?: boolean;
}

export interface StoredImage {
  url: string;
  usage?: Usage[];
  body?: string;
  mimetype?: string;
  info?: ImageInfo;
}

export interface StoredPack {
  stateKey: string;
  displayName: string;
  usage: Usage[];
  avatarUrl: string | null;
  attribution: string | null;
  /** Shortcode → image, in the order read. */
  images: Record<string, StoredImage>;
}

export const ACCEPTED_TYPES: readonly string[] = ['image/png', 'image/jpeg', 'image/gif', 'image/webp', 'image/apng'];
export const SHORTCODE_PATTERN = /^[a-zA-Z0-9_-]+$/;
export const SHORTCODE_MAX = 100;

type Fields = Record<string, unknown>;
const asObject = (value: unknown): Fields | null => (typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Fields) : null);

function usageOf(value: unknown): Usage[] | null {
  if (!Array.isArray(value)) return null;
  return value.filter((usage): usage is Usage => usage === 'emoticon' || usage === 'sticker');
}

function infoOf(value: unknown): ImageInfo | undefined {
  const fields = asObject(value);
  if (!fields) return undefined;
  const info: ImageInfo = {};
  for (const key of ['w', 'h', 'size'] as const) if (typeof fields[key] === 'number' && Number.isFinite(fields[key])) info[key] = fields[key] as number;
  if (typeof fields.mimetype === 'string') info.mimetype = fields.mimetype;
  if (typeof fields.is_animated === 'boolean') info.is_animated = fields.is_animated;
  return info;
}

/** One stored image, or null when it has no `mxc://` address. */
export function readImage(value: unknown): StoredImage | null {
  const fields = asObject(value);
  if (!fields || typeof fields.url !== 'string' || !/^mxc:\/\/[^/]+\/[^/]+/.test(fields.url)) return null;
  const usage = usageOf(fields.usage);
  const info = infoOf(fields.info);
  return {
    url: fields.url,
    ...(usage && usage.length > 0 ? { usage } : {}),
    ...(typeof fields.body === 'string' ? { body: fields.body } : {}),
    ...(typeof fields.mimetype === 'string' ? { mimetype: fields.mimetype } : {}),
    ...(info ? { info } : {}),
  };
}

/** One pack from its events (older type first): metadata field by field from the first event
 * that has it, images by shortcode from the first event with a usable image. Null when no
 * event holds a non-empty `pack` or `images` object. */
export function readPack(stateKey: string, contents: readonly unknown[], fallbackName = stateKey): StoredPack | null {
  const events = contents.map(asObject).filter((event): event is Fields => event !== null);
  const nonEmpty = (value: unknown) => Object.keys(asObject(value) ?? {}).length > 0;
  if (!events.some((event) => nonEmpty(event.pack) || nonEmpty(event.images))) return null;
  const metas = events.map((event) => asObject(event.pack) ?? {});
  const first = <T>(pick: (meta: Fields) => T | undefined): T | undefined => metas.map(pick).find((value) => value !== undefined);
  const images: Record<string, StoredImage> = {};
  for (const event of events) {
    for (const [shortcode, value] of Object.entries(asObject(event.images) ?? {})) {
      if (images[shortcode]) continue;
      const image = readImage(value);
      if (image) images[shortcode] = image;
    }
  }
  const usage = first((meta) => usageOf(meta.usage) ?? undefined);
  return {
    stateKey,
    displayName: first((meta) => (typeof meta.display_name === 'string' && meta.display_name ? meta.display_name : undefined)) ?? fallbackName,
    usage: usage && usage.length > 0 ? usage : ['emoticon', 'sticker'],
    avatarUrl: first((meta) => (typeof meta.avatar_url === 'string' && meta.avatar_url.startsWith('mxc://') ? meta.avatar_url : undefined)) ?? null,
    attribution: first((meta) => (typeof meta.attribution === 'string' ? meta.attribution : undefined)) ?? null,
    images,
  };
}

/** The room's packs from the [state key, content] pairs of both types, by name. */
export function readRoomPacks(legacy: StatePairs, stable: StatePairs): StoredPack[] {
  const byKey = new Map<string, unknown[]>();
  for (const [stateKey, content] of [...legacy, ...stable]) byKey.set(stateKey, [...(byKey.get(stateKey) ?? []), content]);
  return [...byKey]
    .map(([stateKey, contents]) => readPack(stateKey, contents))
    .filter((pack): pack is StoredPack => pack !== null)
    .sort((a, b) => a.displayName.localeCompare(b.displayName));
}

/** The personal pack of its account-data content; an absent one is empty, usable as both. */
export function readPersonalPack(content: unknown): StoredPack {
  return readPack('', [content ?? {}], 'personal') ?? { stateKey: '', displayName: 'personal', usage: ['emoticon', 'sticker'], avatarUrl: null, attribution: null, images: {} };
}

export function usageChoice(usage: readonly Usage[]): UsageChoice {
  if (usage.includes('emoticon') && usage.includes('sticker')) return 'both';
  return usage.includes('sticker') ? 'sticker' : 'emoticon';
}

export function usageList(choice: UsageChoice): Usage[] {
  return choice === 'both' ? ['emoticon', 'sticker'] : [choice];
}

/** The shortcode a file's name suggests: lower case, other characters as "_", runs of "_"
 * folded, "_" trimmed, "image" when nothing is left; "_2", "_3"… when taken. */
export function shortcodeForFile(fileName: string, taken: ReadonlySet<string>): string {
  const stem = fileName.replace(/\.[^.]*$/, '');
  const base =
    stem
      .toLowerCase()
      .replace(/[^a-z0-9_-]/g, '_')
      .replace(/_+/g, '_')
      .replace(/^_+|_+$/g, '') || 'image';
  if (!taken.has(base)) return base;
  for (let n = 2; ; n++) if (!taken.has(`${base}_${n}`)) return `${base}_${n}`;
}

export type ShortcodeCheck = 'unchanged' | 'invalid' | 'taken' | 'ok';

/** Whether an image may move from one shortcode to another. */
export function checkShortcode(from: string, to: string, taken: ReadonlySet<string>): ShortcodeCheck {
  if (to === '' || to === from) return 'unchanged';
  if (to.length > SHORTCODE_MAX || !SHORTCODE_PATTERN.test(to)) return 'invalid';
  return taken.has(to) ? 'taken' : 'ok';
}

/** The images with one moved to a new shortcode, keeping its place. */
export function renameImage(images: Record<string, StoredImage>, from: string, to: string): Record<string, StoredImage> {
  return Object.fromEntries(Object.entries(images).map(([code, image]) => [code === from ? to : code, image]));
}

export interface EditedPack {
  displayName: string;
  usage: UsageChoice;
  avatarUrl: string | null;
  attribution: string;
  images: Record<string, StoredImage>;
}

export function editedPack(pack: StoredPack): EditedPack {
  return { displayName: pack.displayName, usage: usageChoice(pack.usage), avatarUrl: pack.avatarUrl, attribution: pack.attribution ?? '', images: { ...pack.images } };
}

/** A room pack's content as written to both state types. */
export function roomPackContent(edited: EditedPack): Fields {
  const attribution = edited.attribution.trim();
  return {
    pack: {
      display_name: edited.displayName.trim(),
      usage: usageList(edited.usage),
      ...(edited.avatarUrl ? { avatar_url: edited.avatarUrl } : {}),
      ...(attribution ? { attribution } : {}),
    },
    images: Object.fromEntries(
      Object.entries(edited.images).map(([shortcode, image]) => [
        shortcode,
        {
          url: image.url,
          ...(image.usage && image.usage.length > 0 ? { usage: image.usage } : {}),
          body: image.body || shortcode,
          ...(image.mimetype ? { mimetype: image.mimetype } : {}),
          ...(image.info ? { info: image.info } : {}),
        },
      ]),
    ),
  };
}

/** The personal pack's content: name, usage and images with address, body, usage and type. */
export function personalPackContent(edited: EditedPack): Fields {
  const usage = usageList(edited.usage);
  return {
    pack: { display_name: edited.displayName.trim(), usage },
    images: Object.fromEntries(
      Object.entries(edited.images).map(([shortcode, image]) => [
        shortcode,
        { url: image.url, body: image.body || shortcode, usage, ...(image.mimetype ? { mimetype: image.mimetype } : {}) },
      ]),
    ),
  };
}

/** A new pack's content: its name, both uses, no images. */
export function newPackContent(name: string): Fields {
  return { pack: { display_name: name.trim(), usage: ['emoticon', 'sticker'] }, images: {} };
}

/** What a deleted pack leaves: no images and no metadata, so it no longer counts as a pack. */
export const DELETED_PACK_CONTENT: Fields = { images: {} };
