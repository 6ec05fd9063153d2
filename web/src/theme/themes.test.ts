// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';

import { usernameColour } from '../kit/avatar_colour';
import { displayProperties, effectiveScale } from './density';
import { logoAddress } from './logo_assets';
import { THEMES, THEME_NAMES, applyThemeClass, resolveTheme, themeClass } from './themes';
import tokensCss from './tokens.css?raw';

const logoFiles = import.meta.glob('../../public/assets/images/*.svg', { query: '?raw', import: 'default', eager: true }) as Record<
  string,
  string
>;

/** The custom properties each rule of the style sheet sets, by selector. */
function rules(css: string): Map<string, Map<string, string>> {
  const found = new Map<string, Map<string, string>>();
  const text = css.replace(/\/\*[\s\S]*?\*\//g, '');
  for (const match of text.matchAll(/([^{}]+)\{([^{}]*)\}/g)) {
    const properties = new Map<string, string>();
    for (const declaration of match[2].matchAll(/(--[\w-]+)\s*:\s*([^;]+);/g)) properties.set(declaration[1], declaration[2].trim());
    for (const selector of match[1].split(',')) found.set(selector.trim(), properties);
  }
  return found;
}

const sheet = rules(tokensCss);
const colourTokens = (properties: Map<string, string>) =>
  [...properties.keys()].filter((name) => name.startsWith('--hv-color-') || name === '--hv-accent-rgb');

describe('the themes', () => {
  it('each set the same 51 colour tokens, agreeing with the page-side table', () => {
    const carbon = colourTokens(sheet.get('.theme-carbon')!).sort();
    expect(carbon).toHaveLength(51);
    for (const name of THEME_NAMES) {
      const properties = sheet.get(`.${themeClass(name)}`);
      expect(properties, name).toBeDefined();
      expect(colourTokens(properties!).sort(), name).toEqual(carbon);
      const values = THEMES[name];
      const expected: [string, string][] = [
        ['--hv-color-bg-app', values.color.bgPrimary],
        ['--hv-color-bg-surface', values.color.bgSecondary],
        ['--hv-color-accent-default', values.color.accent],
        ['--hv-accent-rgb', values.color.accentRgb],
        ['--hv-color-text-primary', values.color.textPrimary],
        ['--hv-color-message-mine', values.color.messageMine],
        ['--hv-color-logo-p5', values.logo.p5],
        ['--hv-color-username-c8', values.username[7]],
      ];
      for (const [token, value] of expected) expect(properties!.get(token), `${name} ${token}`).toBe(value);
      const scheme = /color-scheme:\s*(\w+)/.exec(tokensCss.slice(tokensCss.indexOf(`.${themeClass(name)} {`)))?.[1];
      expect(scheme, name).toBe(values.light ? 'light' : 'dark');
    }
  });

  it('have logo files drawn in their own colours, with the unread variant beside each', () => {
    for (const name of THEME_NAMES) {
      for (const notification of [false, true]) {
        const file = logoFiles[`../../public${logoAddress(name, true, notification)}`];
        expect(file, `${name} ${notification}`).toBeDefined();
        for (const face of ['p0', 'p1', 'p4', 'p5'] as const) expect(file).toContain(`fill="${THEMES[name].logo[face]}"`);
        expect(file.includes('r="55"')).toBe(notification);
      }
    }
  });

  it('fall back to Carbon for an unknown name, and put exactly one theme class on the root', () => {
    expect(resolveTheme('Neon')).toBe('Carbon');
    expect(resolveTheme(7)).toBe('Carbon');
    const root = document.createElement('html');
    applyThemeClass(root, 'Parrot');
    applyThemeClass(root, 'Blossom', false);
    expect([...root.classList].sort()).toEqual(['hv-base-logo', 'theme-blossom']);
    applyThemeClass(root, 'Umbra', true);
    expect([...root.classList]).toEqual(['theme-umbra']);
  });

  it.each([
    ['Parrot', true, true, '/assets/images/logo-notification_parrot.svg'],
    ['Parrot', true, false, '/assets/images/logo_parrot.svg'],
    ['Parrot', false, true, '/assets/images/logo-notification.svg'],
    ['Carbon', true, false, '/assets/images/logo.svg'],
  ] as const)('window icon of %s (themed %s, unread %s) is %s', (theme, themed, unread, address) => {
    expect(logoAddress(theme, themed, unread)).toBe(address);
  });
});

describe('username colours', () => {
  it('hash the id as signed 32-bit UTF-16 units, the same slot every time, none for an empty id', () => {
    // h = 31·h + c over "@a:b" is 2_001_737; mod 8 is 1, so the second colour.
    expect(usernameColour('@a:b')).toBe('var(--hv-color-username-c2)');
    // A long id overflows to -60_945_114: the slot comes from its magnitude (an unsigned
    // hash would give the seventh colour, and another device would disagree).
    const long = '@' + 'z'.repeat(40) + ':example.org';
    expect(usernameColour(long)).toBe('var(--hv-color-username-c3)');
    expect(usernameColour('')).toBeUndefined();
  });
});

describe('display sizes', () => {
  it('take the density table of the effective scale, the chat scale and the spacing', () => {
    expect(effectiveScale('auto', true)).toBe('touch');
    expect(effectiveScale('auto', false)).toBe('desktop');
    expect(effectiveScale('desktop', true)).toBe('desktop');
    const touch = displayProperties({ uiDensity: 'spacious', scale: 'touch', chatFontSize: 18, chatDensity: 'compact' });
    expect(touch['--hv-ui-roomRow']).toBe('80px');
    expect(touch['--hv-ui-spaceGap']).toBe('20px');
    expect(touch['--hv-chat-scale']).toBe('1.2');
    expect(touch['--hv-chat-density']).toBe('0.35');
    const odd = displayProperties({ uiDensity: 'huge', scale: 'desktop', chatFontSize: Number.NaN, chatDensity: '?' });
    expect(odd['--hv-ui-roomRow']).toBe('40px');
    expect(odd['--hv-chat-scale']).toBe('1');
    expect(odd['--hv-chat-density']).toBe('1');
  });
});
