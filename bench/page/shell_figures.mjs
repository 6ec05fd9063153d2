// The page's figures in the real shell (its test build) under WebKitWebDriver. Usage:
// node shell_figures.mjs <seed file>, inside Xvfb and a session bus with an unlocked Secret
// Service; the environment names the shell and the homeserver as for tests/e2e-shell.
import fs from 'node:fs';

import { startShellSession } from '../../tests/e2e-shell/shell_session.mjs';
import { SIGN_IN_TIMEOUT_MS, signInThroughWelcome } from '../../tests/e2e-shell/shell_sign_in.mjs';
import { focusComposer } from '../warm_start/room_figures.mjs';
import { allFigures } from './figures.mjs';

const INPUT = '[data-testid="composer-input"]';
const seed = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const session = await startShellSession();
try {
  const { browser } = session;
  await browser.url('halvorsine://app/welcome');
  await signInThroughWelcome(browser, seed.users.shell);
  await browser.$(`.hv-room-list [role="option"][data-room-id="${seed.rooms.logbook}"]`).waitForExist({ timeout: SIGN_IN_TIMEOUT_MS });
  const engine = {
    name: 'shell (WebKitGTK)',
    run: (fn, arg) => browser.executeAsync(fn, arg),
    focusComposer: () => focusComposer(browser),
    // The text as an input method inserts it: an insertText edit in the focused field.
    type: (text) => browser.execute((value) => document.execCommand('insertText', false, value), text),
    enter: () => browser.keys('Enter'),
    composerText: () =>
      browser.execute((selector) => [...document.querySelectorAll(`${selector} [data-slate-string]`)].map((leaf) => leaf.textContent).join(''), INPUT),
  };
  await allFigures(engine, seed);
} finally {
  await session.stop();
}
