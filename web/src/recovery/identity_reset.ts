/** Resetting the account's cryptographic identity, with the re-authentication the server asks
 * for: first without any, then with the password or single sign-on until the server accepts,
 * or with an approval on the server's account page. */
import type { ParseKeys } from 'i18next';

import { isInvalidCredentials, type UiaAuth, type UiaOutcome } from '../user_settings/account/reauthentication';
import type { RecoveryClient } from './encryption_facts';

/** The failure of a reset the person gave up on. */
export const UIA_CANCELLED = 'UIA cancelled';

export class UiaCancelled extends Error {
  constructor() {
    super(UIA_CANCELLED);
    this.name = 'UiaCancelled';
  }
}

export function isUiaCancelled(failure: unknown): boolean {
  return failure instanceof UiaCancelled;
}

/** The person's answer in the password form. */
export type PasswordFormAnswer = { kind: 'cancel' } | { kind: 'password'; password: string } | { kind: 'sso' };

/** What the reset needs of the re-authentication dialog. */
export interface ReauthDialog {
  /** Shows the password form (with single sign-on when offered, and the last error's text key)
   * and waits for the answer. */
  askPassword(form: { offerSso: boolean; errorKey: ParseKeys | null }): Promise<PasswordFormAnswer>;
  /** Shows the approval form for the server's account page; resolves 'cancel' when the person
   * cancels the reset there, 'retry' when they close the form to let the reset wait on. */
  askApproval(url: string): Promise<'cancel' | 'retry'>;
  /** Opens the single sign-on page outside the application and resolves when the person is back. */
  signOnOutside(url: string): Promise<void>;
  close(): void;
}

type AuthRequired = Extract<UiaOutcome, { status: 'authRequired' }>;

export async function resetIdentityWithReauth(client: RecoveryClient, dialog: ReauthDialog): Promise<void> {
  let cancelled = false;
  const attempt = async (auth: UiaAuth | null): Promise<UiaOutcome> => {
    const onApprovalAddress = (url: unknown) => {
      if (typeof url !== 'string') return;
      void dialog.askApproval(url).then((answer) => {
        if (answer !== 'cancel') return;
        cancelled = true;
        void client.cancelIdentityReset().catch(() => {});
      });
    };
    try {
      return await client.resetIdentityWithAuth<UiaOutcome>(auth, onApprovalAddress);
    } catch (failure) {
      throw cancelled ? new UiaCancelled() : failure;
    }
  };

  try {
    let outcome = await attempt(null);
    let errorKey: ParseKeys | null = null;
    while (outcome.status === 'authRequired') {
      const challenge: AuthRequired = outcome;
      const answer = await dialog.askPassword({ offerSso: !!challenge.ssoUrl, errorKey });
      if (answer.kind === 'cancel') throw new UiaCancelled();
      if (answer.kind === 'sso') {
        if (!challenge.ssoUrl || !challenge.session) continue;
        await dialog.signOnOutside(challenge.ssoUrl);
        outcome = await attempt({ type: 'fallback', session: challenge.session });
        continue;
      }
      errorKey = null;
      try {
        // The core takes the session of the challenge it meets itself.
        outcome = await attempt({ type: 'password', password: answer.password });
      } catch (failure) {
        if (!isInvalidCredentials(failure)) throw failure;
        errorKey = 'settings.sessions.incorrectPassword';
      }
    }
  } finally {
    dialog.close();
  }
}
