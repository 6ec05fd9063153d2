/** Deactivating the account, optionally erasing its data; signs the account out once the
 * server has done it. */
import { useState } from 'react';
import { useTranslation } from 'react-i18next';

import { useAccounts } from '../../accounts';
import { useConfirm, useToast } from '../../feedback';
import { useClient } from '../../hooks/use_client';
import { Button } from '../../kit/Button';
import { guardedFailureText } from './guarded_failure';
import { ReauthPanel } from './ReauthPanel';
import type { UiaOutcome } from './reauthentication';
import { useReauthFlow } from './use_reauth_flow';

export function DeactivateSection() {
  const { t } = useTranslation();
  const client = useClient();
  const { sessionStore } = useAccounts();
  const confirm = useConfirm();
  const toast = useToast();
  const { flow, panel } = useReauthFlow();
  const [open, setOpen] = useState(false);
  const [erase, setErase] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const deactivate = async () => {
    const yes = await confirm({
      title: t('settings.account.deactivateAccount'),
      message: t('settings.account.deactivateConfirm'),
      confirmLabel: t('settings.account.deactivateAccount'),
      danger: true,
    });
    if (!yes) return;
    setFailure(null);
    setBusy(true);
    try {
      const result = await flow.run((auth) => client.deactivateAccountWithAuth<UiaOutcome>(erase, auth));
      if (result === 'done') {
        toast.success(t('settings.account.accountDeactivated'));
        // The server has ended every session of the account: nothing is left to keep here.
        await sessionStore.signOut();
      }
    } catch (error) {
      setFailure(guardedFailureText(error, t));
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="hv-us-section" aria-label={t('settings.account.deactivateAccount')}>
      <h3 className="hv-us-section-title">{t('settings.account.deactivateAccount')}</h3>
      {panel ? (
        <ReauthPanel panel={panel} flow={flow} actionLabel={t('settings.account.deactivateAccount')} />
      ) : open ? (
        <div className="hv-account-form">
          <p className="hv-us-note">{t('settings.account.deactivateConfirm')}</p>
          <label className="hv-account-check">
            <input type="checkbox" checked={erase} onChange={(event) => setErase(event.target.checked)} />
            <span>{t('settings.account.eraseData')}</span>
          </label>
          {failure && (
            <p className="hv-us-error" role="alert">
              {failure}
            </p>
          )}
          <div className="hv-us-actions">
            <Button variant="secondary" disabled={busy} onClick={() => setOpen(false)}>
              {t('common.cancel')}
            </Button>
            <Button variant="danger" loading={busy} onClick={() => void deactivate()}>
              {t('settings.account.deactivateAccount')}
            </Button>
          </div>
        </div>
      ) : (
        <div className="hv-us-row">
          <p className="hv-us-note">{t('settings.account.deactivateConfirm')}</p>
          <div className="hv-us-control">
            <Button variant="danger" size="sm" onClick={() => setOpen(true)}>
              {t('settings.account.deactivateAccount')}
            </Button>
          </div>
        </div>
      )}
    </section>
  );
}
