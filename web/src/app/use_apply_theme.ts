import { useEffect } from 'react';

import { useGlobalValue } from '../settings/local_value';
import { usePreferences } from '../settings/preferences';
import { THEMES, THEME_KEY, applyThemeClass, resolveTheme } from '../theme/themes';
import { useDisplaySettings } from '../theme/use_display_settings';

/** Keeps the root element's theme class and the title bar's colour on the stored theme, the
 * logo colours on the themed-icon choice, and the root's sizes on the display preferences. */
export function useApplyTheme(): void {
  const [stored] = useGlobalValue<unknown>(THEME_KEY, null);
  const [{ themedAppIcon }] = usePreferences();
  const theme = resolveTheme(stored);
  useEffect(() => {
    applyThemeClass(document.documentElement, theme, themedAppIcon);
  }, [theme, themedAppIcon]);
  useEffect(() => {
    void window.desktopAPI?.setTitleBarTheme?.(THEMES[theme].color.bgPrimary);
  }, [theme]);
  useDisplaySettings();
}
