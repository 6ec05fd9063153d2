/** The recovery operations other views start: unlocking with a recovery key, setting up
 * encryption or recovery, changing the recovery key, and a sign-out that first warns when it
 * would lose the encrypted history. Each drives the dialogs of `RecoveryDialogs`. */
import { useQueryClient } from '@tanstack/react-query';
import { useAtomValue, useStore } from 'jotai';
import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';

import { useAccounts } from '../accounts';
import { openExternal } from '../desktop/external_link';
import { errorText, useConfirm, useToast } from '../feedback';
import { useOptionalClient, useOwnUserId } from '../hooks/use_client';
import { shell } from '../shell';
import { resetIdentityWithReauth, type ReauthDialog } from './identity_reset';
import { recoverWithKey, type RecoveryResult } from './recover_with_key';
import { keyEntryAtom, recoveryBusyAtom, recoveryKeyModalAtom, signOutWarningAtom, uiaDialogAtom, type SignOutWarningAnswer } from './recovery_dialog_state';
import { changeRecoveryKey, securitySetup, setUpRecovery, type SetupDeps, type SetupOutcome } from './security_setup';
import { signOutLosesHistory } from './sign_out_risk';

/** The query keys of what the recovery screens show; read again after every operation. */
export const ENCRYPTION_OVERVIEW_KEY = ['encryptionOverview'] as const;

/** The browser takes a moment to come forward; the window's focus is watched after it. */
const SSO_RETURN_WATCH_DELAY_MS = 500;

function signOnOutside(url: string): Promise<void> {
  return new Promise<void>((resolve, reject) => {
    openExternal(shell, url).then(
      () =>
        setTimeout(() => window.addEventListener('focus', () => resolve(), { once: true }), SSO_RETURN_WATCH_DELAY_MS),
      reject,
    );
  });
}

type Store = ReturnType<typeof useStore>;

function reauthDialog(store: Store): ReauthDialog {
  return {
    askPassword: ({ offerSso, errorKey }) =>
      new Promise((resolve) => {
        store.set(uiaDialogAtom, {
          form: 'password',
          offerSso,
          errorKey,
          busy: false,
          answer: (answer) => {
            const shown = store.get(uiaDialogAtom);
            if (answer.kind === 'cancel') store.set(uiaDialogAtom, null);
            else if (shown?.form === 'password') store.set(uiaDialogAtom, { ...shown, busy: true });
            resolve(answer);
          },
        });
      }),
    askApproval: (url) =>
      new Promise((resolve) => {
        store.set(uiaDialogAtom, {
          form: 'approval',
          url,
          answer: (answer) => {
            store.set(uiaDialogAtom, null);
            resolve(answer);
          },
        });
      }),
    signOnOutside,
    close: () => store.set(uiaDialogAtom, null),
  };
}

export interface RecoveryActions {
  /** Asks for the recovery key and unlocks with it; answers the result, or null when the
   * person cancelled or it failed (a toast said so). */
  verifyWithRecoveryKey(): Promise<RecoveryResult | null>;
  /** The full set-up (or reset) of encryption with a new identity and recovery key. */
  securitySetup(): Promise<SetupOutcome>;
  /** Recovery with a new key, without a reset where this session holds the identity. */
  setUpRecovery(): Promise<SetupOutcome>;
  changeRecoveryKey(): Promise<SetupOutcome>;
  /** Signs the current account out, after the warning when that would lose its history. */
  signOut(): Promise<void>;
}

export function useRecoveryActions(): RecoveryActions {
  const { t } = useTranslation();
  const client = useOptionalClient();
  const ownUserId = useOwnUserId();
  const store = useStore();
  const toast = useToast();
  const confirm = useConfirm();
  const queries = useQueryClient();
  const { sessionStore } = useAccounts();

  return useMemo(() => {
    if (!client) return signedOutActions(() => sessionStore.signOut());
    const refresh = () => void queries.invalidateQueries({ queryKey: ENCRYPTION_OVERVIEW_KEY });
    const deps: SetupDeps = {
      client,
      ownUserId,
      confirmOverwrite: () =>
        confirm({ title: t('crypto.setupOverwritesTitle'), message: t('crypto.setupOverwritesConfirm'), danger: true }),
      resetIdentity: () => resetIdentityWithReauth(client, reauthDialog(store)),
      showRecoveryKey: (recoveryKey, isRegenerating) => store.set(recoveryKeyModalAtom, { recoveryKey, isRegenerating }),
      refreshRecoveryMode: refresh,
      success: (key) => toast.success(t(key)),
      failure: (key, error) => toast.error(t(key, { error })),
    };
    // One operation at a time; the views disable their buttons meanwhile.
    const exclusive = async (run: () => Promise<SetupOutcome>): Promise<SetupOutcome> => {
      if (store.get(recoveryBusyAtom)) return 'declined';
      store.set(recoveryBusyAtom, true);
      try {
        return await run();
      } finally {
        store.set(recoveryBusyAtom, false);
        refresh();
      }
    };

    const verifyWithRecoveryKey = () =>
      new Promise<RecoveryResult | null>((resolve) => {
        const close = (result: RecoveryResult | null) => {
          store.set(keyEntryAtom, null);
          refresh();
          resolve(result);
        };
        store.set(keyEntryAtom, {
          cancel: () => close(null),
          submit: async (key) => {
            let result: RecoveryResult;
            try {
              result = await recoverWithKey(client, key);
            } catch (failure) {
              toast.error(t('verifySession.failed', { error: errorText(failure) }));
              close(null);
              return null;
            }
            if (result === 'invalid-key') return t('verifySession.invalidKey');
            if (result === 'verified') toast.success(t('verifySession.verified'));
            else if (result === 'backup-only') toast.success(t('verifySession.backupOnly'));
            else toast.error(t('verifySession.noIdentityBackup'));
            close(result);
            return null;
          },
        });
      });

    const askSignOutWarning = () =>
      new Promise<SignOutWarningAnswer>((resolve) => {
        store.set(signOutWarningAtom, {
          answer: (answer) => {
            store.set(signOutWarningAtom, null);
            resolve(answer);
          },
        });
      });

    const signOut = async () => {
      if (await signOutLosesHistory(client)) {
        const answer = await askSignOutWarning();
        if (answer === 'cancel') return;
        if (answer === 'setUp') {
          await exclusive(() => setUpRecovery(deps));
          return;
        }
      }
      await sessionStore.signOut();
    };

    return {
      verifyWithRecoveryKey,
      securitySetup: () => exclusive(() => securitySetup(deps)),
      setUpRecovery: () => exclusive(() => setUpRecovery(deps)),
      changeRecoveryKey: () => exclusive(() => changeRecoveryKey(deps)),
      signOut,
    };
  }, [client, ownUserId, store, toast, confirm, queries, sessionStore, t]);
}

/** Outside a signed-in session only signing out means anything. */
function signedOutActions(signOut: () => Promise<void>): RecoveryActions {
  const nothing = async () => 'declined' as const;
  return { verifyWithRecoveryKey: async () => null, securitySetup: nothing, setUpRecovery: nothing, changeRecoveryKey: nothing, signOut };
}

/** Whether a set-up, key change or reset is running. */
export function useRecoveryBusy(): boolean {
  return useAtomValue(recoveryBusyAtom);
}
