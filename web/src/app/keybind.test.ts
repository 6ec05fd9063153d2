import { describe, expect, it } from 'vitest';

import { defaultKeybinds, displayKeybind, formatKeybind, matchesKeybind, parseKeybind, type KeyPress } from './keybind';

function press(code: string, held: string[] = []): KeyPress {
  return {
    code,
    ctrlKey: held.includes('Ctrl'),
    altKey: held.includes('Alt'),
    shiftKey: held.includes('Shift'),
    metaKey: held.includes('Meta'),
  };
}

describe('key bindings', () => {
  it.each([
    ['Shift+Ctrl+KeyM', 'Ctrl+Shift+KeyM'],
    ['m', 'KeyM'],
    ['7', 'Digit7'],
    ['/', 'Slash'],
    ['Ctrl+Hyper+k', 'Ctrl+KeyK'],
    ['Ctrl+', ''],
    ['', ''],
  ])('%j reads as %j', (stored, canonical) => {
    expect(formatKeybind(parseKeybind(stored))).toBe(canonical);
  });

  it('match exactly the held modifiers, in any order of pressing', () => {
    const binding = parseKeybind('Ctrl+Shift+KeyM');
    expect(matchesKeybind(press('KeyM', ['Ctrl', 'Shift']), binding)).toBe(true);
    expect(matchesKeybind(press('KeyM', ['Ctrl', 'Alt', 'Shift']), binding)).toBe(false);
    expect(matchesKeybind(press('KeyM', ['Ctrl']), binding)).toBe(false);
    expect(matchesKeybind(press('KeyM'), parseKeybind('m'))).toBe(true);
    expect(matchesKeybind(press('KeyM', ['Ctrl']), parseKeybind('m'))).toBe(false);
  });

  it('leave out the modifier the pressed key itself is', () => {
    expect(matchesKeybind(press('ShiftLeft', ['Ctrl', 'Shift']), parseKeybind('Ctrl+ShiftLeft'))).toBe(true);
  });

  it('show modifier names or symbols per platform', () => {
    expect(displayKeybind(parseKeybind('Ctrl+Meta+Digit1'), false)).toEqual(['Ctrl', 'Win', '1']);
    expect(displayKeybind(parseKeybind('Meta+Shift+Slash'), true)).toEqual(['⇧', '⌘', '/']);
    expect(displayKeybind(parseKeybind('Alt+ControlRight'), false)).toEqual(['Alt', 'Ctrl Right']);
    expect(displayKeybind(parseKeybind('Escape'), false)).toEqual(['Esc']);
    expect(displayKeybind(parseKeybind('ArrowUp'), true)).toEqual(['↑']);
  });

  it('default to the platform modifier with Shift', () => {
    expect(defaultKeybinds(true)).toEqual({
      toggleMute: 'Meta+Shift+KeyM',
      toggleDeafen: 'Meta+Shift+KeyD',
      pushToTalk: '',
    });
    expect(defaultKeybinds(false).toggleMute).toBe('Ctrl+Shift+KeyM');
  });
});
