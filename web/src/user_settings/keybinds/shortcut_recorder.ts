/** Turns the keys pressed while a shortcut is being recorded into the shortcut's text. */
import { formatKeybind, MODIFIERS, modifierOfCode, type Modifier } from '../../app/keybind';

export interface RecordedKey {
  type: 'keydown' | 'keyup';
  code: string;
  repeat: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
}

export type RecorderStep =
  | { kind: 'ignore' }
  | { kind: 'cancel' }
  /** Only modifiers are down so far: show them while the user goes on. */
  | { kind: 'held'; modifiers: Modifier[] }
  | { kind: 'bind'; text: string };

function heldModifiers(key: RecordedKey, except?: Modifier): Modifier[] {
  const flags: Record<Modifier, boolean> = { Ctrl: key.ctrlKey, Alt: key.altKey, Shift: key.shiftKey, Meta: key.metaKey };
  return MODIFIERS.filter((modifier) => flags[modifier] && modifier !== except);
}

/** One key event while recording. A key that is not a modifier binds the modifiers held with
 * it; releasing a modifier binds it (with the other modifiers still held), so that a lone
 * modifier such as Right Ctrl can be a shortcut. Escape alone cancels; repeats change nothing. */
export function recordKey(key: RecordedKey): RecorderStep {
  if (key.repeat) return { kind: 'ignore' };
  const own = modifierOfCode(key.code);
  if (key.type === 'keyup') {
    if (!own) return { kind: 'ignore' };
    return { kind: 'bind', text: formatKeybind({ modifiers: heldModifiers(key, own), code: key.code }) };
  }
  if (own) {
    const held = heldModifiers(key);
    return { kind: 'held', modifiers: held.includes(own) ? held : MODIFIERS.filter((m) => m === own || held.includes(m)) };
  }
  const held = heldModifiers(key);
  if (key.code === 'Escape' && held.length === 0) return { kind: 'cancel' };
  return { kind: 'bind', text: formatKeybind({ modifiers: held, code: key.code }) };
}
