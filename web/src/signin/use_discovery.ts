import { useCallback, useEffect, useRef, useState } from 'react';

import { discoverCapabilities } from './discovery';
import type { LoginCapabilities } from './login_capabilities';
import type { SignInServices } from './sign_in_services';

/** Typing must pause this long before a server is asked. */
export const DISCOVERY_QUIET_MS = 300;

export interface Discovery {
  capabilities: LoginCapabilities | null;
  loading: boolean;
  /** Repeats discovery, only when the current address is the one that failed. */
  retry(): void;
}

/** What one finished discovery found, and for which address. */
interface Outcome {
  address: string;
  capabilities: LoginCapabilities | null;
}

/** Discovery of the normalised address, after a quiet period; only the newest attempt's
 * result is shown. A result counts only while its address is the current one, so the forms
 * never act on a server the user has just left. */
export function useDiscovery(address: string, services: SignInServices): Discovery {
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const attempt = useRef(0);
  const failedAddress = useRef<string | null>(null);

  const run = useCallback(
    (target: string) => {
      const number = ++attempt.current;
      setOutcome(null);
      discoverCapabilities(target, services).then(
        (found) => {
          if (number !== attempt.current) return;
          failedAddress.current = found.discoveryStatus === 'ok' ? null : target;
          setOutcome({ address: target, capabilities: found });
        },
        (error: unknown) => {
          if (number !== attempt.current) return;
          console.error('[auth] capability discovery failed', error);
          failedAddress.current = target;
          setOutcome({ address: target, capabilities: null });
        },
      );
    },
    [services],
  );

  useEffect(() => {
    // A new address makes every older attempt's result stale at once.
    attempt.current++;
    if (address === '') return;
    const timer = setTimeout(() => run(address), DISCOVERY_QUIET_MS);
    return () => clearTimeout(timer);
  }, [address, run]);

  const retry = useCallback(() => {
    if (address !== '' && address === failedAddress.current) run(address);
  }, [address, run]);

  const current = outcome?.address === address ? outcome : null;
  return { capabilities: current?.capabilities ?? null, loading: address !== '' && !current, retry };
}
