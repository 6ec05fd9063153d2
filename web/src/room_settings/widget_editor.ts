/** The rules of the widget editor: reading the typed JSON, picking the widget's entry from it
 * and making the state content that is saved. */
import type { RoomWidget } from './WidgetsTab';

type Json = Record<string, unknown>;

const isObject = (value: unknown): value is Json => !!value && typeof value === 'object' && !Array.isArray(value);

export type JsonCheck = { ok: true; value: Json } | { ok: false; problem: 'empty' | 'notObject' } | { ok: false; problem: 'parse'; message: string };

/** The typed text as a non-empty JSON object, or what is wrong with it. */
export function checkWidgetJson(text: string): JsonCheck {
  if (text.trim() === '') return { ok: false, problem: 'empty' };
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (failure) {
    return { ok: false, problem: 'parse', message: failure instanceof Error ? failure.message : String(failure) };
  }
  if (!isObject(value) || Object.keys(value).length === 0) return { ok: false, problem: 'notObject' };
  return { ok: true, value };
}

/** The entry under the edited widget's state key (else the first key), and the content it
 * carries: its object `content`, else the entry itself. None when that is not an object. */
export function widgetEntry(value: Json, stateKey: string | null): { stateKey: string; content: Json } | null {
  const keys = Object.keys(value);
  const key = stateKey !== null && Object.hasOwn(value, stateKey) ? stateKey : keys[0];
  const entry = value[key];
  if (!isObject(entry)) return null;
  const content = isObject(entry.content) ? entry.content : entry;
  return { stateKey: stateKey ?? key, content };
}

/** A widget's address as saved: trimmed, without trailing slashes, and a web address even
 * when typed without its scheme (so that nothing but a web page can be saved). */
export function normaliseWidgetUrl(url: string): string {
  const trimmed = url.trim().replace(/\/+$/, '');
  return /^https?:\/\//i.test(trimmed) ? trimmed : `https://${trimmed}`;
}

/** The content saved for the entry: the typed name wins when given, and the address is
 * normalised. The typed value itself is left as it is. */
export function contentToSave(content: Json, name: string): Json {
  const saved: Json = { ...content };
  if (name.trim() !== '') saved.name = name.trim();
  if (typeof saved.url === 'string') saved.url = normaliseWidgetUrl(saved.url);
  return saved;
}

/** The text the editor opens with for a widget: its state event as the room holds it. */
export function editorText(widget: RoomWidget, userId: string): string {
  const entry = {
    content: {
      type: widget.kind,
      url: widget.url,
      name: widget.name ?? '',
      creatorUserId: widget.creator ?? userId,
      data: widget.data ?? {},
    },
    sender: userId,
    state_key: widget.id,
    type: 'm.room.widget',
    id: widget.id,
  };
  return JSON.stringify({ [widget.id]: entry }, null, 2);
}

/** A fresh widget id, so that a new widget never replaces another one. */
export function newWidgetId(random: () => string = () => crypto.randomUUID()): string {
  return `halvorsine_${random().replaceAll('-', '')}`;
}
