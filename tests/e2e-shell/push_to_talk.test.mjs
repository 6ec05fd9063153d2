// The global push-to-talk key in the real shell: a chord pressed on the X server (by xdotool,
// with the focus anywhere) reaches the page as "push-to-talk" events.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { describe, test } from 'node:test';

import { bridge, eventually, openBridgePage, useShellSession } from './shell_session.mjs';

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
