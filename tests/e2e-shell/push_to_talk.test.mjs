// The global push-to-talk key in the real shell: a chord pressed on the X server (by xdotool,
// with the focus anywhere) reaches the page as "push-to-talk" events, both through the shell's
// command and through the chord recorded on the keybind page.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { describe, test } from 'node:test';

import { registerUser } from '../e2e-web/homeserver.mjs';
import { NEEDS_SECRET_SERVICE, bridge, eventually, openBridgePage, useShellSession } from './shell_session.mjs';
import { SIGN_IN_TIMEOUT_MS, saveScreenshot, signInThroughWelcome, signOutThroughSettings } from './shell_sign_in.mjs';

const invoke = (browser, command, args = {}) => bridge(browser, 'invoke', command, args);
const xdotool = (...args) => execFileSync('xdotool', args);

function hasXdotool() {
  try {
    execFileSync('xdotool', ['version'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

describe('push-to-talk', { skip: hasXdotool() ? false : 'xdotool is not installed' }, () => {
  let browser;
  useShellSession((session) => {
    browser = session.browser;
  });

  test('reports the chord going down and up to the page', async () => {
    await openBridgePage(browser);
    // Record the shell's push-to-talk events as they reach the page.
    await browser.execute(() => {
      const receiver = window.__halvorsineShell;
      const deliver = receiver.emit;
      window.pushToTalkEvents = [];
      receiver.emit = (name, payload) => {
        if (name === 'push-to-talk')
          window.pushToTalkEvents.push(typeof payload === 'string' ? JSON.parse(payload) : payload);
        return deliver(name, payload);
      };
    });
    const events = () => browser.execute(() => window.pushToTalkEvents);

    assert.deepEqual(await invoke(browser, 'push_to_talk_set_key', { code: 'Ctrl+Shift+KeyM' }), {
      ok: true,
      json: 'active',
    });
    xdotool('keydown', 'ctrl+shift+m');
    await eventually(events, (list) => list.length >= 1, 'the chord went down');
    xdotool('keyup', 'm');
    const seen = await eventually(events, (list) => list.length >= 2, 'the chord went up');
    xdotool('keyup', 'ctrl+shift');
    assert.deepEqual(seen, [true, false]);

    assert.deepEqual(await invoke(browser, 'push_to_talk_set_key', { code: 'Ctrl+Keym' }), {
      ok: true,
      json: 'unsupported',
    });
    assert.deepEqual(await invoke(browser, 'push_to_talk_set_key', { code: null }), {
      ok: true,
      json: 'active',
    });
  });
});

/** Runs in the page: presses and lets go of keys the way the window hands them to the page. */
function pressInPage(steps) {
  for (const [type, code, held] of steps) {
    window.dispatchEvent(
      new KeyboardEvent(type, { code, bubbles: true, ctrlKey: held.includes('Ctrl'), shiftKey: held.includes('Shift') }),
    );
  }
}

describe(
  'push-to-talk from the keybind page',
  { skip: !hasXdotool() ? 'xdotool is not installed' : NEEDS_SECRET_SERVICE.skip },
  () => {
    let browser;
    useShellSession((session) => {
      browser = session.browser;
    });

    test('the recorded chord is given to the shell, and the page hears it held and let go until turned off', async () => {
      await browser.url('halvorsine://app/welcome');
      await signInThroughWelcome(browser, await registerUser());
      await browser.$('.hv-user-panel-settings').click();
      const tab = browser.$('[role="tab"]=Keybinds');
      await tab.waitForClickable({ timeout: SIGN_IN_TIMEOUT_MS });
      await tab.click();
      const toggle = browser.$('.hv-us-dialog [role="switch"][aria-label="Push to talk"]');
      await toggle.waitForClickable({ timeout: SIGN_IN_TIMEOUT_MS });
      await toggle.click();

      const recorder = browser.$('[data-action="pushToTalk"] .keybind-input');
      await recorder.waitForClickable({ timeout: 15_000 });
      // A chord of its own: one the mute shortcut already has would be taken from it.
      await recorder.click();
      await browser.execute(pressInPage, [
        ['keydown', 'ControlLeft', ['Ctrl']],
        ['keydown', 'ShiftLeft', ['Ctrl', 'Shift']],
        ['keydown', 'KeyT', ['Ctrl', 'Shift']],
      ]);
      await eventually(
        () => browser.execute(() => JSON.parse(localStorage.getItem('hv_keybinds') ?? '{}').pushToTalk),
        (stored) => stored === 'Ctrl+Shift+KeyT',
        'the chord stored',
      );
      // The shell watches the chord system-wide: no note that only the focused window hears it.
      await eventually(
        () => browser.execute(() => document.querySelector('[data-testid="ptt-note"]') === null),
        (none) => none,
        'no focused-window note',
      );
      await saveScreenshot(browser, 'push-to-talk-keybinds.png');

      await browser.execute(() => {
        window.pushToTalkSeen = [];
        window.desktopAPI.onPushToTalk((pressed) => window.pushToTalkSeen.push(pressed));
      });
      const seen = () => browser.execute(() => window.pushToTalkSeen);
      // The page's registration reaches the shell's polling thread a moment after it is stored.
      await eventually(
        async () => {
          xdotool('keydown', 'ctrl+shift+t');
          const list = await eventually(seen, (events) => events.length > 0, 'the chord went down', 1_000).catch(() => []);
          xdotool('keyup', 't', 'keyup', 'ctrl+shift');
          return list;
        },
        (list) => list.length > 0,
        'the chord heard',
      );
      // Each press is heard going down and then up, never twice the same way.
      const events = await eventually(seen, (list) => list.length % 2 === 0, 'the chord went up');
      assert.deepEqual(events, events.map((_, i) => i % 2 === 0));

      // The journeys after this one share the profile and start on the welcome screen.
      await browser.keys('Escape');
      await browser.$('.hv-us-dialog').waitForExist({ reverse: true, timeout: SIGN_IN_TIMEOUT_MS });
      await signOutThroughSettings(browser);
    });
  },
);
