/** The line above the composer of an encrypted room when a member's identity was reset, with the
 * button that accepts the new identity. */
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { errorText, useToast } from '../feedback';
import { useOptionalClient, useOwnUserId } from '../hooks/use_client';
import { Button } from '../kit/Button';
import { applyIdentityChanges, firstIdentityWarning, type IdentityChange, type IdentityWarnings } from './identity_warnings';

export interface IdentityBannerProps {
  roomId: string;
  encrypted: boolean;
  nameOf(userId: string): string;
}

export function IdentityBanner({ roomId, encrypted, nameOf }: IdentityBannerProps) {
  const { t } = useTranslation();
  const client = useOptionalClient();
  const ownUserId = useOwnUserId();
  const toast = useToast();
  const [held, setHeld] = useState<{ roomId: string; warnings: IdentityWarnings }>();
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    if (!client || !encrypted) return;
    const subscription = client.watchIdentityChanges(roomId, (changes: IdentityChange[]) =>
      setHeld((current) => ({
        roomId,
        warnings: applyIdentityChanges(current?.roomId === roomId ? current.warnings : new Map(), changes, ownUserId),
      })),
    );
    return () => subscription.cancel();
  }, [client, roomId, encrypted, ownUserId]);

  const warning = encrypted && held?.roomId === roomId ? firstIdentityWarning(held.warnings) : undefined;
  if (!warning || !client) return null;
  const name = nameOf(warning.userId);
  const acknowledge = async () => {
    setBusy(true);
    try {
      await client.acknowledgeIdentity(warning.userId);
    } catch (error) {
      toast.error(t('identityWarning.failed', { error: errorText(error) }));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="hv-composer-identity" role="status" data-testid="identity-banner">
      <span className="hv-composer-identity-text">
        {t(warning.kind === 'verified' ? 'identityWarning.verifiedReset' : 'identityWarning.reset', {
          name,
          userId: warning.userId,
        })}
      </span>
      <Button
        size="sm"
        variant={warning.kind === 'verified' ? 'danger' : 'secondary'}
        loading={busy}
        keepLabelWhileLoading
        onClick={() => void acknowledge()}
      >
        {warning.kind === 'verified' ? t('identityWarning.withdraw') : t('common.ok')}
      </Button>
    </div>
  );
}
