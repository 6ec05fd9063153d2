// The window's background in the real shell follows the page's theme: the page hands the
// theme's primary background to the shell, which paints it wherever the page is transparent
// (behind the page while it loads or resizes). Also prints the time from choosing a theme to the
// first frame drawn in it.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { artifacts, startShellSession } from './shell_session.mjs';
import { saveScreenshot } from './shell_sign_in.mjs';

const THEME_BACKGROUNDS = { Parrot: [13, 17, 23], Blossom: [255, 255, 255], Garnet: [20, 10, 12] };

/** The colour of one pixel of a PNG file, read by the page's own image decoder. */
function pixelAt(browser, file, x, y) {
  const data = fs.readFileSync(file).toString('base64');
  return browser.executeAsync(
    (data, x, y, done) => {
      const image = new Image();
      image.onload = () => {
        const canvas = document.createElement('canvas');
        canvas.width = image.width;
        canvas.height = image.height;
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        done([...context.getImageData(x, y, 1, 1).data.slice(0, 3)]);
      };
      image.onerror = () => done(null);
      image.src = `data:image/png;base64,${data}`;
    },
    data,
    x,
    y,
  );
}

async function chooseTheme(browser, theme) {
  await browser.execute((name) => {
    // Another window of the page chose the theme: this one follows the stored value.
    localStorage.setItem('hv_theme', JSON.stringify(name));
    window.dispatchEvent(new StorageEvent('storage', { key: 'hv_theme' }));
  }, theme);
  await browser.waitUntil(
    () => browser.execute((name) => document.documentElement.classList.contains(`theme-${name}`), theme.toLowerCase()),
    { timeout: 15_000, timeoutMsg: `the page did not take up ${theme}` },
  );
}

describe('theme colours in the shell', () => {
  let session;
  let browser;

  before(async () => {
    session = await startShellSession();
    browser = session.browser;
    await browser.waitUntil(() => browser.execute(() => document.querySelector('#root > *:not(.loading-shell)') !== null), {
      timeout: 30_000,
    });
  });

  after(async () => {
    await session?.stop();
  });

  test('the window background follows the theme', async () => {
    // Seen through the page: nothing of the page is drawn, so the window's own colour shows.
    // Set through the style objects: the page's content policy refuses style elements.
    const seeThrough = (on) =>
      browser.execute((on) => {
        for (const element of [document.documentElement, document.body]) {
          if (on) element.style.setProperty('background', 'transparent', 'important');
          else element.style.removeProperty('background');
        }
        document.getElementById('root').style.visibility = on ? 'hidden' : '';
      }, on);
    await seeThrough(true);
    try {
      for (const [theme, expected] of Object.entries(THEME_BACKGROUNDS)) {
        await chooseTheme(browser, theme);
        const name = `e2e-shell-theme-background-${theme.toLowerCase()}.png`;
        let colour;
        await browser.waitUntil(
          async () => {
            await saveScreenshot(browser, name);
            colour = await pixelAt(browser, path.join(artifacts, name), 100, 400);
            return colour !== null && colour.every((channel, index) => Math.abs(channel - expected[index]) <= 2);
          },
          { timeout: 15_000, interval: 200, timeoutMsg: `${theme}: the window showed ${colour}` },
        );
        assert.ok(colour);
      }
    } finally {
      await seeThrough(false);
    }
  });

  test('the time from choosing a theme to the first frame drawn in it', async () => {
    const times = await browser.executeAsync((done) => {
      const names = ['Carbon', 'Pewter', 'Umbra', 'Eclipse', 'Parrot', 'Hallow', 'Garnet', 'Ethereal', 'Blossom'];
      const measured = [];
      const root = document.documentElement;
      (async () => {
        for (let round = 0; round < 3; round++) {
          for (const name of names) {
            // Chosen as another window would: the page's own path from the stored value on.
            const start = performance.now();
            localStorage.setItem('hv_theme', JSON.stringify(name));
            window.dispatchEvent(new StorageEvent('storage', { key: 'hv_theme' }));
            while (!root.classList.contains(`theme-${name.toLowerCase()}`)) await new Promise((resolve) => setTimeout(resolve, 0));
            await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
            measured.push(performance.now() - start);
          }
        }
        done(measured.sort((a, b) => a - b));
      })();
    });
    const median = times[Math.floor(times.length / 2)];
    const p90 = times[Math.floor(times.length * 0.9)];
    console.log(`theme switch to first frame (real shell, ${times.length} switches): median ${median.toFixed(1)} ms, p90 ${p90.toFixed(1)} ms`);
  });
});
