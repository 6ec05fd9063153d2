/** The page-wide state of the recovery dialogs: each is mounted once in the signed-in layout
 * and opened by the operations of `use_recovery_actions`. Nothing here is ever persisted: the
 * recovery key lives in memory only while its dialog shows it. */
import type { ParseKeys } from 'i18next';
import { atom } from 'jotai';

import type { PasswordFormAnswer } from './identity_reset';

/** The recovery dialogs stand above the verify-this-session gate, which opens them, and below
 * the confirmations and the emoji comparison. */
export const RECOVERY_DIALOG_LAYER = 3;

export interface KeyEntryRequest {
  /** Tries the key; answers the text to show under the field when the key was not accepted
   * (the dialog then stays open with the key), or null when the dialog may close. */
  submit(key: string): Promise<string | null>;
  cancel(): void;
}

export const keyEntryAtom = atom<KeyEntryRequest | null>(null);

export interface RecoveryKeyShown {
  recoveryKey: string;
  isRegenerating: boolean;
}

export const recoveryKeyModalAtom = atom<RecoveryKeyShown | null>(null);

export type UiaDialogState =
  | {
      form: 'password';
      offerSso: boolean;
      /** The text key of the last answer's failure. */
      errorKey: ParseKeys | null;
      /** The answer is being checked. */
      busy: boolean;
      answer(answer: PasswordFormAnswer): void;
    }
  | { form: 'approval'; url: string; answer(answer: 'cancel' | 'retry'): void };

export const uiaDialogAtom = atom<UiaDialogState | null>(null);

export type SignOutWarningAnswer = 'signOut' | 'setUp' | 'cancel';

export const signOutWarningAtom = atom<{ answer(answer: SignOutWarningAnswer): void } | null>(null);

/** A set-up, key change or reset is running. */
export const recoveryBusyAtom = atom(false);
