/** The recovery dialogs, mounted once in the signed-in layout. */
import { RecoveryKeyEntryDialog } from './RecoveryKeyEntryDialog';
import { RecoveryKeyModal } from './RecoveryKeyModal';
import { SignOutWarningDialog } from './SignOutWarningDialog';
import { UiaDialog } from './UiaDialog';

export function RecoveryDialogs() {
  return (
    <>
      <SignOutWarningDialog />
      <RecoveryKeyEntryDialog />
      <UiaDialog />
      <RecoveryKeyModal />
    </>
  );
}
