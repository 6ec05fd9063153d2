/** A re-authentication flow for one section of the account page, with its panel's state. */
import { useMemo, useSyncExternalStore } from 'react';

import { openExternal } from '../../desktop/external_link';
import { shell } from '../../shell';
import { ReauthFlow, type ReauthPanelState } from './reauthentication';

export function useReauthFlow(): { flow: ReauthFlow; panel: ReauthPanelState | null } {
  const flow = useMemo(() => new ReauthFlow((url) => openExternal(shell, url)), []);
  const panel = useSyncExternalStore(
    (listener) => flow.subscribe(listener),
    () => flow.panel(),
  );
  return { flow, panel };
}
