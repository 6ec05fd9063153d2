/** The recovery dialogs, mounted once in the signed-in layout, and the recovery flows handed to
 * the security views (the verify gate and the title bar's shortcut) that offer them. */
import { useSetAtom } from 'jotai';
import { useEffect } from 'react';

import { recoveryActionsAtom } from '../security/security_actions';
import { RecoveryKeyEntryDialog } from './RecoveryKeyEntryDialog';
import { RecoveryKeyModal } from './RecoveryKeyModal';
import { SignOutWarningDialog } from './SignOutWarningDialog';
import { UiaDialog } from './UiaDialog';
import { useRecoveryActions } from './use_recovery_actions';

export function RecoveryDialogs() {
  useOfferRecoveryFlows();
  return (
    <>
      <SignOutWarningDialog />
      <RecoveryKeyEntryDialog />
      <UiaDialog />
      <RecoveryKeyModal />
    </>
  );
}

function useOfferRecoveryFlows() {
  const actions = useRecoveryActions();
  const offer = useSetAtom(recoveryActionsAtom);
  useEffect(() => {
    offer({
      enterRecoveryKey: async () => void (await actions.verifyWithRecoveryKey()),
      setUpEncryption: async () => void (await actions.securitySetup()),
    });
    return () => offer({});
  }, [actions, offer]);
}
