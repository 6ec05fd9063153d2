/** What the own account keeps running while signed in: the custom status in step with the
 * server and its expiry, the published online status, and the custom status dialog. */
import { CustomStatusDialog } from './CustomStatusDialog';
import { OwnPresenceKeeper } from './own_presence';
import { CustomStatusKeeper } from './use_custom_status';

export function AccountKeepers() {
  return (
    <>
      <CustomStatusKeeper />
      <OwnPresenceKeeper />
      <CustomStatusDialog />
    </>
  );
}
