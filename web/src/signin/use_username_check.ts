import { useEffect, useState } from 'react';

import { hasValidUsernameCharacters, usernameStateForError, type UsernameState } from './registration_rules';
import type { SignInServices } from './sign_in_services';

/** Typing must pause this long before the server is asked about a name. */
export const USERNAME_CHECK_QUIET_MS = 500;

/** Whether the name can be registered: invalid characters at once, else the server's answer
 * after a pause in typing. */
export function useUsernameCheck(
  name: string,
  homeserverUrl: string,
  enabled: boolean,
  services: SignInServices,
): UsernameState {
  const [state, setState] = useState<UsernameState>('idle');
  useEffect(() => {
    if (!enabled || name === '') {
      setState('idle');
      return;
    }
    if (!hasValidUsernameCharacters(name)) {
      setState('invalid');
      return;
    }
    setState('checking');
    let live = true;
    const timer = setTimeout(async () => {
      try {
        await services.connect();
        const available = await services.usernameAvailable(homeserverUrl, name);
        if (live) setState(available ? 'available' : 'taken');
      } catch (error) {
        const errcode = (error as { errcode?: unknown } | null)?.errcode;
        if (live) setState(usernameStateForError(typeof errcode === 'string' ? errcode : undefined));
      }
    }, USERNAME_CHECK_QUIET_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [name, homeserverUrl, enabled, services]);
  return state;
}
