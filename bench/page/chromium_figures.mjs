// The page's figures in Chromium through the dev host (the page's test build, which is built
// like the shipped one). Usage: node chromium_figures.mjs <seed file>; the environment names
// the dev host, the built pages and the homeserver as for tests/e2e-web.
import fs from 'node:fs';

import { openBrowser, startDevHost } from '../../tests/e2e-web/devhost.mjs';
import { signInOnDevHost } from '../../tests/e2e-web/sign_in.mjs';
import { allFigures } from './figures.mjs';

const INPUT = '[data-testid="composer-input"]';
const seed = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const devhost = await startDevHost({ testClass: false });
const browser = await openBrowser();
try {
  const { page } = browser;
  await signInOnDevHost(page, devhost, seed.users.chromium);
  await page.locator(`.hv-room-list [role="option"][data-room-id="${seed.rooms.logbook}"]`).waitFor({ timeout: 60_000 });
  const engine = {
    name: 'Chromium',
    run: (fn, arg) => page.evaluate(`new Promise((done) => (${fn.toString()})(${JSON.stringify(arg)}, done))`),
    focusComposer: () => page.locator(INPUT).click(),
    type: (text) => page.keyboard.insertText(text),
    enter: () => page.keyboard.press('Enter'),
    composerText: () =>
      page.evaluate((selector) => [...document.querySelectorAll(`${selector} [data-slate-string]`)].map((leaf) => leaf.textContent).join(''), INPUT),
  };
  await allFigures(engine, seed);
} finally {
  await browser.close();
  await devhost.stop();
}
