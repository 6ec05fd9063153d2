/** The encryption page: whether end-to-end encryption is set up, the recovery key (set up,
 * change, or unlock this session with it), the key backup, and starting over with a new
 * identity. */
import { useTranslation } from 'react-i18next';

import { useAccounts } from '../../accounts';
import { useConfirm } from '../../feedback';
import { useOwnUserId } from '../../hooks/use_client';

import { Button } from '../../kit/Button';
import { Spinner } from '../../kit/Spinner';
import { SettingsRow, Switch } from '../../kit/Switch';
import type { RecoveryActions } from '../../recovery/use_recovery_actions';
import { useRecoveryActions, useRecoveryBusy } from '../../recovery/use_recovery_actions';
import { usePreferences } from '../../settings/preferences';
import { useEncryptionOverview, type EncryptionOverview } from '../encryption/use_encryption_overview';
import '../encryption/encryption.css';
import '../preference_pages.css';

function Badge({ children }: { children: string }) {
  return <span className="hv-enc-badge">{children}</span>;
}

function RecoveryRow({ overview, actions, busy }: { overview: EncryptionOverview; actions: RecoveryActions; busy: boolean }) {
  const { t } = useTranslation();
  const { recovery } = overview.status;
  if (recovery === 'enabled') {
    return (
      <SettingsRow label={t('settings.encryption.recoveryKey')} note={t('settings.encryption.recoveryOnNote')}>
        <Button variant="secondary" size="sm" disabled={busy} onClick={() => void actions.changeRecoveryKey()}>
          {t('settings.encryption.changeRecoveryKey')}
        </Button>
      </SettingsRow>
    );
  }
  if (recovery === 'incomplete') {
    return (
      <SettingsRow label={t('settings.encryption.recoveryKey')} note={t('settings.encryption.recoveryIncompleteNote')}>
        <Button size="sm" disabled={busy} onClick={() => void actions.verifyWithRecoveryKey()}>
          {t('verifySession.useRecoveryKey')}
        </Button>
      </SettingsRow>
    );
  }
  return (
    <SettingsRow label={t('settings.encryption.recoveryKey')} note={t('settings.encryption.recoveryOffNote')}>
      <Button size="sm" loading={busy} keepLabelWhileLoading onClick={() => void actions.setUpRecovery()}>
        {t('settings.encryption.setUpRecovery')}
      </Button>
    </SettingsRow>
  );
}

/** Sending room keys only to verified sessions. The core reads it when the account's client is
 * made, so a change is written into the account's store configuration and waits for a reload. */
function ExcludeInsecureRow() {
  const { t } = useTranslation();
  const [preferences, setPreferences] = usePreferences();
  const { registry } = useAccounts();
  const ownUserId = useOwnUserId();
  const confirm = useConfirm();
  const change = async (exclude: boolean) => {
    setPreferences({ excludeInsecureSessions: exclude });
    const entry = await registry.entry(ownUserId);
    if (!entry || (entry.store.excludeInsecureDevices ?? false) === exclude) return;
    await registry.put({ ...entry, store: { ...entry.store, excludeInsecureDevices: exclude } });
    const reload = await confirm({
      title: t('settings.encryption.excludeInsecure'),
      message: t('settings.encryption.excludeInsecureReload'),
      confirmLabel: t('auth.reloadNow'),
    });
    if (reload) window.location.reload();
  };
  return (
    <SettingsRow label={t('settings.encryption.excludeInsecure')} note={t('settings.encryption.excludeInsecureNote')}>
      <Switch checked={preferences.excludeInsecureSessions} label={t('settings.encryption.excludeInsecure')} onChange={(on) => void change(on)} />
    </SettingsRow>
  );
}

const BACKUP_NOTES = {
  active: 'settings.encryption.backupActive',
  available: 'settings.encryption.backupAvailable',
  none: 'settings.encryption.backupNone',
} as const;

export function EncryptionPage() {
  const { t } = useTranslation();
  const overview = useEncryptionOverview();
  const actions = useRecoveryActions();
  const busy = useRecoveryBusy();
  const data = overview.data;
  const checking = !data || data.status.recovery === 'unknown';
  const noIdentity = !!data && !data.hasIdentity;

  return (
    <div className="hv-pref-page hv-encryption-page">
      <h2 className="hv-us-page-title">{t('settings.encryption.title')}</h2>
      <section className="hv-us-section">
        <SettingsRow
          label={t('settings.encryption.endToEnd')}
          note={noIdentity ? t('settings.encryption.notSetUpNote') : t('settings.encryption.activeNote')}
        >
          {checking ? (
            <Spinner size={18} />
          ) : noIdentity ? (
            <Button size="sm" loading={busy} keepLabelWhileLoading onClick={() => void actions.securitySetup()}>
              {t('verifySession.setupButton')}
            </Button>
          ) : (
            <Badge>{t('settings.encryption.active')}</Badge>
          )}
        </SettingsRow>
        <ExcludeInsecureRow />
      </section>
      {data && !checking && !noIdentity && (
        <section className="hv-us-section">
          <h3 className="hv-us-section-title">{t('settings.encryption.recovery')}</h3>
          <RecoveryRow overview={data} actions={actions} busy={busy} />
          <SettingsRow label={t('settings.encryption.keyBackup')} note={t(BACKUP_NOTES[data.backup])}>
            {data.backup === 'active' ? <Badge>{t('settings.encryption.active')}</Badge> : null}
          </SettingsRow>
        </section>
      )}
      {data && !checking && !noIdentity && (
        <section className="hv-us-section">
          <SettingsRow label={t('settings.encryption.reset')} note={t('settings.encryption.resetNote')}>
            <Button variant="danger" size="sm" disabled={busy} onClick={() => void actions.securitySetup()}>
              {t('settings.encryption.resetButton')}
            </Button>
          </SettingsRow>
        </section>
      )}
    </div>
  );
}
