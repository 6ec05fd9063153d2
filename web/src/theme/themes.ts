/** The colour themes, in the order the appearance settings show them, with the primary
 * background each hands to the window's title bar. */
export const THEMES = {
  Carbon: { background: '#11111e' },
  Pewter: { background: '#1e1f22' },
  Umbra: { background: '#0b0b0d' },
  Eclipse: { background: '#000' },
  Parrot: { background: '#0d1117' },
  Hallow: { background: '#170f07' },
  Garnet: { background: '#140a0c' },
  Ethereal: { background: '#fff' },
  Blossom: { background: '#fff' },
} as const;

export type ThemeName = keyof typeof THEMES;
export const THEME_NAMES = Object.keys(THEMES) as ThemeName[];
export const DEFAULT_THEME: ThemeName = 'Carbon';
/** Where the chosen theme is kept (JSON, for all accounts). */
export const THEME_KEY = 'hv_theme';

export function isThemeName(name: unknown): name is ThemeName {
  return typeof name === 'string' && Object.hasOwn(THEMES, name);
}

/** The theme to show for a stored name: an unknown one falls back to the default. */
export function resolveTheme(name: unknown): ThemeName {
  return isThemeName(name) ? name : DEFAULT_THEME;
}

export function themeClass(name: ThemeName): string {
  return `theme-${name.toLowerCase()}`;
}

/** Puts exactly the theme's class on the root element. */
export function applyThemeClass(root: Element, name: ThemeName): void {
  for (const theme of THEME_NAMES) root.classList.remove(themeClass(theme));
  root.classList.add(themeClass(name));
}
