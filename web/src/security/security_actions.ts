/** The ways other views start security work: verifying this session, a user or a device by
 * emoji, and the recovery flows, which are registered by the views that draw them. */
import { atom, useSetAtom, useStore } from 'jotai';
import { useMemo } from 'react';

import { useClient } from '../hooks/use_client';
import { emojiDialogAtom, emojiVerificationRunner, type Flow, type RunnerOptions } from './emoji_runner';
import { securityRefreshAtom } from './security_status';

/** The recovery flows: entering the recovery key to verify this session, and setting up (or
 * resetting) encryption with a new recovery key. The recovery screens register them here; the
 * gate and the title bar's shortcut offer their buttons only while one is registered. Each
 * answers when its flow has ended, whatever the outcome. */
export interface RecoveryActions {
  enterRecoveryKey?: () => Promise<void>;
  setUpEncryption?: () => Promise<void>;
}

export const recoveryActionsAtom = atom<RecoveryActions>({});

/** The stop operation of the emoji runner now driving the dialog. */
const activeRunnerAtom = atom<{ stop: () => void } | null>(null);

/** Starts the emoji runner for a flow, stopping the one before it. */
export function useRunEmojiVerification(): (flow: Flow, options?: RunnerOptions) => void {
  const store = useStore();
  return useMemo(
    () => (flow: Flow, options?: RunnerOptions) => {
      store.get(activeRunnerAtom)?.stop();
      const stop = emojiVerificationRunner(flow, (change) => store.set(emojiDialogAtom, change), options);
      store.set(activeRunnerAtom, { stop });
    },
    [store],
  );
}

/** Stops the runner behind the dialog (when the dialog closes). */
export function useStopEmojiVerification(): () => void {
  const store = useStore();
  return useMemo(
    () => () => {
      store.get(activeRunnerAtom)?.stop();
      store.set(activeRunnerAtom, null);
    },
    [store],
  );
}

/** Verifying by emoji: each asks the core for a request and hands it to the runner. A failure
 * to make the request is thrown to the caller, which names it in its own words. */
export function useVerificationStarts() {
  const client = useClient();
  const run = useRunEmojiVerification();
  return useMemo(
    () => ({
      verifySelf: async () => run((await client.requestSelfVerification()) as Flow),
      verifyUser: async (userId: string) => run((await client.requestUserVerification(userId)) as Flow),
      verifyDevice: async (deviceId: string) => run((await client.requestDeviceVerification(deviceId)) as Flow),
    }),
    [client, run],
  );
}

/** Asks the status follower for a fresh security status. */
export function useRefreshSecurityStatus(): () => void {
  const bump = useSetAtom(securityRefreshAtom);
  return useMemo(() => () => bump((count) => count + 1), [bump]);
}
