import { DEFAULT_THEME, type ThemeName } from './themes';

/** The address of the window icon for the theme: the theme's own logo set when the themed icon
 * is on, else the default one; the notification variant carries an unread dot. */
export function logoAddress(theme: ThemeName, themedIcon: boolean, notification: boolean): string {
  const base = notification ? '/assets/images/logo-notification' : '/assets/images/logo';
  const set = themedIcon ? theme : DEFAULT_THEME;
  return set === DEFAULT_THEME ? `${base}.svg` : `${base}_${set.toLowerCase()}.svg`;
}
