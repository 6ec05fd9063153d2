import { useEffect } from 'react';

import { useNarrowWindow } from '../app/use_narrow_window';
import { usePreferences } from '../settings/preferences';
import { displayProperties, effectiveScale } from './density';

/** Keeps the root's sizes on the preferences: the interface density of the effective scale
 * (also named in the root's `data-ui-scale`), the chat text size and the message spacing. */
export function useDisplaySettings(): void {
  const [preferences] = usePreferences();
  const narrow = useNarrowWindow();
  const scale = effectiveScale(preferences.uiScale, narrow);
  const { uiDensity, chatFontSize, chatDensity } = preferences;
  useEffect(() => {
    const root = document.documentElement;
    root.setAttribute('data-ui-scale', scale);
    for (const [name, value] of Object.entries(displayProperties({ uiDensity, scale, chatFontSize, chatDensity }))) {
      root.style.setProperty(name, value);
    }
  }, [scale, uiDensity, chatFontSize, chatDensity]);
}
