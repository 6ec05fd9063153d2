/** Key bindings: text of the form modifiers and a key code joined by "+", the modifiers
 * always in the order Ctrl, Alt, Shift, Meta; the empty text is unbound. */

export const MODIFIERS = ['Ctrl', 'Alt', 'Shift', 'Meta'] as const;
export type Modifier = (typeof MODIFIERS)[number];

export interface Keybind {
  modifiers: Modifier[];
  code: string;
}

export type KeybindAction = 'toggleMute' | 'toggleDeafen' | 'pushToTalk';

/** Where the bindings are kept (JSON, for all accounts). */
export const KEYBINDS_KEY = 'hv_keybinds';

const PUNCTUATION_CODES: Record<string, string> = {
  ' ': 'Space',
  '`': 'Backquote',
  '-': 'Minus',
  '=': 'Equal',
  '[': 'BracketLeft',
  ']': 'BracketRight',
  '\\': 'Backslash',
  ';': 'Semicolon',
  "'": 'Quote',
  ',': 'Comma',
  '.': 'Period',
  '/': 'Slash',
};
const PUNCTUATION_SHOWN = Object.fromEntries(
  Object.entries(PUNCTUATION_CODES).map(([character, code]) => [code, character]),
);

const MODIFIER_OF_CODE: Record<string, Modifier> = {
  ControlLeft: 'Ctrl',
  ControlRight: 'Ctrl',
  AltLeft: 'Alt',
  AltRight: 'Alt',
  ShiftLeft: 'Shift',
  ShiftRight: 'Shift',
  MetaLeft: 'Meta',
  MetaRight: 'Meta',
};

/** The modifier a key code is, if it is one. */
export function modifierOfCode(code: string): Modifier | undefined {
  return MODIFIER_OF_CODE[code];
}

/** The platform modifier: Meta on Apple platforms, Ctrl elsewhere. */
export function platformModifier(apple: boolean): Modifier {
  return apple ? 'Meta' : 'Ctrl';
}

export function defaultKeybinds(apple: boolean): Record<KeybindAction, string> {
  const modifier = platformModifier(apple);
  return { toggleMute: `${modifier}+Shift+KeyM`, toggleDeafen: `${modifier}+Shift+KeyD`, pushToTalk: '' };
}

/** A single character of the older form as a key code. */
function codeOfCharacter(character: string): string {
  if (/^[a-z]$/i.test(character)) return `Key${character.toUpperCase()}`;
  if (/^[0-9]$/.test(character)) return `Digit${character}`;
  return PUNCTUATION_CODES[character] ?? character;
}

/** The binding a stored text names; null for unbound. */
export function parseKeybind(text: string): Keybind | null {
  if (text === '') return null;
  if (text.length === 1) return { modifiers: [], code: codeOfCharacter(text) };
  const parts = text.split('+');
  const key = parts[parts.length - 1];
  if (key === '') return null;
  const held = new Set(parts.slice(0, -1));
  return {
    modifiers: MODIFIERS.filter((modifier) => held.has(modifier)),
    code: key.length === 1 ? codeOfCharacter(key) : key,
  };
}

export function formatKeybind(binding: Keybind | null): string {
  if (!binding) return '';
  const held = new Set(binding.modifiers);
  return [...MODIFIERS.filter((modifier) => held.has(modifier)), binding.code].join('+');
}

export interface KeyPress {
  code: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
}

/** The press matches when its code is the binding's and the modifiers held, leaving out the
 * one the pressed key itself is, are exactly the binding's. */
export function matchesKeybind(press: KeyPress, binding: Keybind | null): boolean {
  if (!binding || press.code !== binding.code) return false;
  const own = MODIFIER_OF_CODE[press.code];
  const held = new Set<Modifier>();
  if (press.ctrlKey) held.add('Ctrl');
  if (press.altKey) held.add('Alt');
  if (press.shiftKey) held.add('Shift');
  if (press.metaKey) held.add('Meta');
  if (own) held.delete(own);
  const wanted = new Set(binding.modifiers.filter((modifier) => modifier !== own));
  return held.size === wanted.size && [...held].every((modifier) => wanted.has(modifier));
}

const APPLE_NAMES: Record<Modifier, string> = { Ctrl: '⌃', Alt: '⌥', Shift: '⇧', Meta: '⌘' };
const OTHER_NAMES: Record<Modifier, string> = { Ctrl: 'Ctrl', Alt: 'Alt', Shift: 'Shift', Meta: 'Win' };
const ARROWS: Record<string, string> = { ArrowUp: '↑', ArrowDown: '↓', ArrowLeft: '←', ArrowRight: '→' };

function shownCode(code: string, apple: boolean): string {
  const modifier = MODIFIER_OF_CODE[code];
  if (modifier) {
    const name = (apple ? APPLE_NAMES : OTHER_NAMES)[modifier];
    return code.endsWith('Right') ? `${name} Right` : name;
  }
  if (code === 'Escape') return 'Esc';
  if (ARROWS[code]) return ARROWS[code];
  if (PUNCTUATION_SHOWN[code]) return PUNCTUATION_SHOWN[code];
  return code.replace(/^(Key|Digit)/, '');
}

/** The caps to show for a binding, one per key. */
export function displayKeybind(binding: Keybind | null, apple: boolean): string[] {
  if (!binding) return [];
  const names = apple ? APPLE_NAMES : OTHER_NAMES;
  return [...binding.modifiers.map((modifier) => names[modifier]), shownCode(binding.code, apple)];
}
