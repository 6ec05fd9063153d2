import { useCallback, useEffect, useState } from 'react';

import { currentSessionOf, useAccounts } from '../accounts';
import type { HalvorClient } from '../rpc';
import { applyCachedSettings } from './apply_cached_settings';
import { markInteractive, markStartup } from './page_marks';

export type GateState = 'pending' | 'unauthenticated' | 'error' | 'syncing' | 'hiding' | 'ready';

/** How long the loading view takes to fade once the first data is there. */
export const HIDE_DELAY_MS = 300;

export interface SessionGate {
  state: GateState;
  client: HalvorClient | null;
  error: unknown;
  /** The account the gate tried to open. */
  userId: string | null;
  retry(): void;
}

/** Turns the stored account into a running client before any signed-in view shows. */
export function useSessionGate(): SessionGate {
  const { sessionStore, registry } = useAccounts();
  const [attempt, setAttempt] = useState(0);
  const [state, setState] = useState<GateState>('pending');
  const [client, setClient] = useState<HalvorClient | null>(null);
  const [error, setError] = useState<unknown>(null);
  const [userId, setUserId] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    let hideTimer: ReturnType<typeof setTimeout> | undefined;
    setState('pending');
    setError(null);
    const onReady = () => {
      if (!live) return;
      markStartup('client-ready');
      setState('hiding');
      hideTimer = setTimeout(() => {
        if (!live) return;
        setState('ready');
        markInteractive();
      }, HIDE_DELAY_MS);
    };
    (async () => {
      let info = sessionStore.currentSession.get();
      if (!info) {
        const entry = await registry.activeEntry();
        info = entry ? currentSessionOf(entry) : null;
      }
      if (!live) return;
      markStartup('session-read');
      if (!info) {
        setState('unauthenticated');
        return;
      }
      setUserId(info.userId);
      const opened = await sessionStore.openSession(info, onReady);
      markStartup('session-opened');
      if (!live) return;
      await applyCachedSettings(opened);
      if (!live) return;
      sessionStore.signedInUserId.set(opened.userId<string>());
      void sessionStore.loadUploadLimit(opened);
      markStartup('cached-settings-applied');
      setClient(opened);
      setState((now) => (now === 'pending' ? 'syncing' : now));
    })().catch((failure: unknown) => {
      if (!live) return;
      console.error('[RequireAuth] Failed to resume session:', failure);
      setError(failure);
      setState('error');
    });
    return () => {
      live = false;
      clearTimeout(hideTimer);
    };
  }, [attempt, sessionStore, registry]);

  const retry = useCallback(() => setAttempt((n) => n + 1), []);
  return { state, client, error, userId, retry };
}
