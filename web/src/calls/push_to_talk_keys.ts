/** Push-to-talk during a call: the microphone sends while the bound key is held. The desktop
 * shell watches the key system-wide where it can; otherwise the window's own key events do,
 * which only works while the window has the focus. */
import { matchesKeybind, modifierOfCode, parseKeybind } from '../app/keybind';

/** The part of the desktop bridge that watches the key outside the window. */
export interface PushToTalkShell {
  setPushToTalkKey(code: string | null): Promise<'active' | 'unsupported'>;
  onPushToTalk(callback: (pressed: boolean) => void): () => void;
}

export interface PushToTalkTarget {
  /** The microphone's gate. */
  transmit(on: boolean): void;
  /** Whether the key is held now, for the views. */
  held(on: boolean): void;
}

/** A release waits this long before the microphone closes, so that letting go and pressing
 * again at once does not cut the sound. */
export const RELEASE_GRACE_MS = 120;

/** Presses inside a key-binding field (a shortcut being recorded) are not for the call. */
const inKeybindInput = (event: Event) =>
  event.target instanceof Element && event.target.closest('.keybind-input') !== null;

/** Starts push-to-talk with the binding's text; answers the function that ends it. */
export function startPushToTalk(
  binding: string,
  target: PushToTalkTarget,
  shell: PushToTalkShell | null,
  win: Window = window,
): () => void {
  const keybind = parseKeybind(binding);
  let pressed = false;
  let stopped = false;
  let releaseTimer: ReturnType<typeof setTimeout> | null = null;

  const cancelRelease = () => {
    if (releaseTimer) clearTimeout(releaseTimer);
    releaseTimer = null;
  };
  const press = () => {
    cancelRelease();
    if (pressed) return;
    pressed = true;
    target.held(true);
    target.transmit(true);
  };
  const release = () => {
    if (!pressed) return;
    pressed = false;
    target.held(false);
    releaseTimer = setTimeout(() => {
      releaseTimer = null;
      target.transmit(false);
    }, RELEASE_GRACE_MS);
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.repeat || inKeybindInput(event)) return;
    if (matchesKeybind(event, keybind)) press();
  };
  const onKeyUp = (event: KeyboardEvent) => {
    if (!keybind) return;
    const modifier = modifierOfCode(event.code);
    if (event.code === keybind.code || (modifier && keybind.modifiers.includes(modifier))) release();
  };
  let pageKeys = false;
  const listenToPage = () => {
    if (stopped || pageKeys) return;
    pageKeys = true;
    win.addEventListener('keydown', onKeyDown);
    win.addEventListener('keyup', onKeyUp);
    win.addEventListener('blur', release);
  };

  target.transmit(false);
  let unlistenShell = () => {};
  if (shell) {
    unlistenShell = shell.onPushToTalk((down) => (down ? press() : release()));
    shell.setPushToTalkKey(binding).then(
      (answer) => {
        if (answer !== 'active') listenToPage();
      },
      () => listenToPage(),
    );
  } else {
    listenToPage();
  }

  return () => {
    if (stopped) return;
    stopped = true;
    unlistenShell();
    if (pageKeys) {
      win.removeEventListener('keydown', onKeyDown);
      win.removeEventListener('keyup', onKeyUp);
      win.removeEventListener('blur', release);
    }
    shell?.setPushToTalkKey(null).catch(() => undefined);
    cancelRelease();
    if (pressed) {
      pressed = false;
      target.held(false);
    }
  };
}

/** The desktop bridge's push-to-talk part, when the page runs in the shell. */
export function pushToTalkShell(): PushToTalkShell | null {
  const desktop = typeof window === 'undefined' ? undefined : window.desktopAPI;
  if (!desktop?.setPushToTalkKey || !desktop.onPushToTalk) return null;
  return { setPushToTalkKey: (code) => desktop.setPushToTalkKey(code), onPushToTalk: (callback) => desktop.onPushToTalk(callback) };
}
