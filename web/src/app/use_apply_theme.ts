import { useEffect } from 'react';

import { useGlobalValue } from '../settings/local_value';
import { THEMES, THEME_KEY, applyThemeClass, resolveTheme } from '../theme/themes';

/** Keeps the root element's theme class and the title bar's colour on the stored theme. */
export function useApplyTheme(): void {
  const [stored] = useGlobalValue<unknown>(THEME_KEY, null);
  const theme = resolveTheme(stored);
  useEffect(() => {
    applyThemeClass(document.documentElement, theme);
    void window.desktopAPI?.setTitleBarTheme?.(THEMES[theme].background);
  }, [theme]);
}
