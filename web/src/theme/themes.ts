import { THEME_VALUES, type ThemeValues } from './theme_values';

/** The colour themes, in the order the appearance settings show them. */
export const THEMES: Readonly<Record<ThemeName, ThemeValues>> = THEME_VALUES;

export type ThemeName = keyof typeof THEME_VALUES;
export const THEME_NAMES = Object.keys(THEME_VALUES) as ThemeName[];
export const DEFAULT_THEME: ThemeName = 'Carbon';
/** Where the chosen theme is kept (JSON, for all accounts). */
export const THEME_KEY = 'hv_theme';
/** The root class that keeps the default theme's logo colours (themed app icon off). */
export const BASE_LOGO_CLASS = 'hv-base-logo';

export function isThemeName(name: unknown): name is ThemeName {
  return typeof name === 'string' && Object.hasOwn(THEME_VALUES, name);
}

/** The theme to show for a stored name: an unknown one falls back to the default. */
export function resolveTheme(name: unknown): ThemeName {
  return isThemeName(name) ? name : DEFAULT_THEME;
}

export function themeClass(name: ThemeName): string {
  return `theme-${name.toLowerCase()}`;
}

/** Puts exactly the theme's class on the root element, and the base-logo class when the
 * themed app icon is off. */
export function applyThemeClass(root: Element, name: ThemeName, themedIcon = true): void {
  for (const theme of THEME_NAMES) root.classList.remove(themeClass(theme));
  root.classList.add(themeClass(name));
  root.classList.toggle(BASE_LOGO_CLASS, !themedIcon);
}
