import { useQueryClient } from '@tanstack/react-query';
import { useStore } from 'jotai';
import { useCallback, useEffect, useState } from 'react';

import { currentSessionOf, useAccounts } from '../accounts';
import type { HalvorClient } from '../rpc';
import { openRoomsBridge } from '../state/rooms';
import { applyCachedSettings } from './apply_cached_settings';
import { takeEarlySession } from './early_session';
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

/** Turns the stored account into a running client before any signed-in view shows. The rooms
 * bridge opens as soon as the client runs, so that the room list's first rows are on their way
 * while the signed-in frame is still being drawn. */
export function useSessionGate(): SessionGate {
  const { sessionStore, registry } = useAccounts();
  const store = useStore();
  const queries = useQueryClient();
  const [attempt, setAttempt] = useState(0);
  const [state, setState] = useState<GateState>('pending');
  const [client, setClient] = useState<HalvorClient | null>(null);
  const [error, setError] = useState<unknown>(null);
  const [userId, setUserId] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    let hideTimer: ReturnType<typeof setTimeout> | undefined;
    let closeRoomsBridge: (() => void) | undefined;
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
      const early = takeEarlySession();
      let info = sessionStore.currentSession.get();
      if (!info) {
        const entry = await (early?.entry ?? registry.activeEntry());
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
      closeRoomsBridge = openRoomsBridge(opened, store, queries);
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
      closeRoomsBridge?.();
    };
  }, [attempt, sessionStore, registry, store, queries]);

  const retry = useCallback(() => setAttempt((n) => n + 1), []);
  return { state, client, error, userId, retry };
}
