import { describe, expect, it } from 'vitest';

import { assignKeybind, keybindsWithDefaults } from './keybind_store';
import { recordKey, type RecordedKey, type RecorderStep } from './shortcut_recorder';

const MODIFIER_FLAGS: Record<string, keyof RecordedKey> = { Ctrl: 'ctrlKey', Alt: 'altKey', Shift: 'shiftKey', Meta: 'metaKey' };

function key(type: 'keydown' | 'keyup', code: string, held: string[] = [], repeat = false): RecordedKey {
  const event: RecordedKey = { type, code, repeat, ctrlKey: false, altKey: false, shiftKey: false, metaKey: false };
  for (const modifier of held) (event as unknown as Record<string, boolean>)[MODIFIER_FLAGS[modifier]] = true;
  return event;
}

/** The steps of a sequence up to the first that ends the recording. */
function record(keys: RecordedKey[]): RecorderStep[] {
  const steps: RecorderStep[] = [];
  for (const k of keys) {
    const step = recordKey(k);
    steps.push(step);
    if (step.kind === 'bind' || step.kind === 'cancel') break;
  }
  return steps;
}

describe('recording a shortcut', () => {
  it('shows the modifiers live, then binds them with the key in a fixed order', () => {
    const steps = record([
      key('keydown', 'ControlLeft', ['Ctrl']),
      key('keydown', 'ShiftLeft', ['Ctrl', 'Shift']),
      key('keydown', 'KeyM', ['Ctrl', 'Shift']),
    ]);
    expect(steps).toEqual([
      { kind: 'held', modifiers: ['Ctrl'] },
      { kind: 'held', modifiers: ['Ctrl', 'Shift'] },
      { kind: 'bind', text: 'Ctrl+Shift+KeyM' },
    ]);
    expect(recordKey(key('keydown', 'Digit1', ['Shift', 'Alt']))).toEqual({ kind: 'bind', text: 'Alt+Shift+Digit1' });
  });

  it('binds a lone modifier when it is released', () => {
    expect(record([key('keydown', 'ControlRight', ['Ctrl']), key('keyup', 'ControlRight')]).at(-1)).toEqual({
      kind: 'bind',
      text: 'ControlRight',
    });
    // Released while another modifier is still down: the other one goes with it.
    expect(recordKey(key('keyup', 'AltLeft', ['Shift']))).toEqual({ kind: 'bind', text: 'Shift+AltLeft' });
  });

  it('binds a key without modifiers, such as Space', () => {
    expect(recordKey(key('keydown', 'Space'))).toEqual({ kind: 'bind', text: 'Space' });
  });

  it('cancels on Escape alone, but binds Escape with a modifier', () => {
    expect(recordKey(key('keydown', 'Escape'))).toEqual({ kind: 'cancel' });
    expect(recordKey(key('keydown', 'Escape', ['Ctrl']))).toEqual({ kind: 'bind', text: 'Ctrl+Escape' });
  });

  it('ignores key repeats and the release of keys that are not modifiers', () => {
    expect(recordKey(key('keydown', 'KeyM', ['Ctrl'], true))).toEqual({ kind: 'ignore' });
    expect(recordKey(key('keydown', 'ControlLeft', ['Ctrl'], true))).toEqual({ kind: 'ignore' });
    expect(recordKey(key('keyup', 'KeyM', ['Ctrl']))).toEqual({ kind: 'ignore' });
  });

  it('counts a pressed modifier as held even when the event does not flag it yet', () => {
    expect(recordKey(key('keydown', 'MetaLeft', ['Alt']))).toEqual({ kind: 'held', modifiers: ['Alt', 'Meta'] });
  });
});

describe('stored shortcuts', () => {
  const defaults = { toggleMute: 'Ctrl+Shift+KeyM', toggleDeafen: 'Ctrl+Shift+KeyD', pushToTalk: '' };

  it('reads stored texts over the defaults, ignoring entries that are not text', () => {
    expect(keybindsWithDefaults({ toggleMute: 'Alt+KeyJ', toggleDeafen: 7 }, false)).toEqual({ ...defaults, toggleMute: 'Alt+KeyJ' });
    expect(keybindsWithDefaults('junk', true)).toEqual({ toggleMute: 'Meta+Shift+KeyM', toggleDeafen: 'Meta+Shift+KeyD', pushToTalk: '' });
  });

  it('takes the keys away from another action that had them, however they were written', () => {
    expect(assignKeybind(defaults, 'pushToTalk', 'Ctrl+Shift+KeyD')).toEqual({ ...defaults, pushToTalk: 'Ctrl+Shift+KeyD', toggleDeafen: '' });
    expect(assignKeybind({ ...defaults, pushToTalk: 'v' }, 'toggleMute', 'KeyV')).toEqual({ ...defaults, toggleMute: 'KeyV', pushToTalk: '' });
  });

  it('leaves the others alone when the keys are new or cleared', () => {
    expect(assignKeybind(defaults, 'toggleMute', 'Alt+KeyJ')).toEqual({ ...defaults, toggleMute: 'Alt+KeyJ' });
    expect(assignKeybind({ ...defaults, pushToTalk: '' }, 'toggleMute', '')).toEqual({ ...defaults, toggleMute: '' });
  });
});
