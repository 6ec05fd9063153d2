/** What the own account keeps running while signed in: the custom status in step with the
 * server and its expiry, and the custom status dialog (the online status is published by the
 * frame's presence hook). */
import { CustomStatusDialog } from './CustomStatusDialog';
import { CustomStatusKeeper } from './use_custom_status';

export function AccountKeepers() {
  return (
    <>
      <CustomStatusKeeper />
      <CustomStatusDialog />
    </>
  );
}
