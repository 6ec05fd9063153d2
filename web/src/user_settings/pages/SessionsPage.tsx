/** The sessions page: the account's signed-in devices, this one first; rename any, remove the
 * others (one or several) behind the server's re-authentication. */
import { useAtomValue } from 'jotai';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { useToast } from '../../feedback';
import { Button } from '../../kit/Button';
import { errorText } from '../../feedback/error_text';
import { recoveryActionsAtom, useVerificationStarts } from '../../security/security_actions';
import { securityStatusAtom } from '../../security/security_status';
import { useOpenUserSettings } from '../open_state';
import { Spinner } from '../../kit/Spinner';
import { ReauthPanel } from '../account/ReauthPanel';
import '../account/account.css';
import { SessionRowView } from '../sessions/SessionRowView';
import type { SessionRow } from '../sessions/session_rows';
import { useSessionActions } from '../sessions/use_session_actions';
import { useSessions } from '../sessions/use_sessions';
import '../sessions/sessions.css';

const NO_ROWS: SessionRow[] = [];

export function SessionsPage() {
  const { t } = useTranslation();
  const toast = useToast();
  const sessions = useSessions();
  const rows = sessions.data ?? NO_ROWS;
  const actions = useSessionActions(rows);
  const verification = useVerificationStarts();
  const recovery = useAtomValue(recoveryActionsAtom);
  const { hasRecoveryKey } = useAtomValue(securityStatusAtom);
  const openSettings = useOpenUserSettings();
  const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());

  useEffect(() => {
    if (sessions.isError) toast.error(t('settings.sessions.loadSessionsFailed'));
    // One toast per failed read.
  }, [sessions.isError, sessions.errorUpdatedAt]);

  // A device that left the list leaves the selection too.
  useEffect(() => {
    setSelected((before) => new Set([...before].filter((id) => rows.some((row) => row.deviceId === id))));
  }, [rows]);

  const current = rows.find((row) => row.isCurrentDevice);
  const others = rows.filter((row) => !row.isCurrentDevice);
  const chosen = others.filter((row) => selected.has(row.deviceId));
  const anyRunning = actions.running !== null;
  const rowProps = (row: SessionRow) => ({
    row,
    actions: {
      rename: actions.rename,
      remove: (one: SessionRow) => void actions.remove([one]),
      signOut: actions.signOut,
      verify: (one: SessionRow) =>
        void startVerification(() => verification.verifyDevice(one.deviceId), 'settings.sessions.startVerificationFailed'),
    },
    busy: !!actions.running?.deviceIds.includes(row.deviceId),
    locked: anyRunning && !actions.running?.deviceIds.includes(row.deviceId),
  });
  const choose = (row: SessionRow, on: boolean) =>
    setSelected((before) => {
      const next = new Set(before);
      if (on) next.add(row.deviceId);
      else next.delete(row.deviceId);
      return next;
    });
  const hasOtherVerified = others.some((row) => row.isVerified);
  /** A verification that could not even be requested says why; the dialog takes over otherwise. */
  const startVerification = async (
    start: () => Promise<void>,
    failedKey: 'verifySession.failed' | 'settings.sessions.startVerificationFailed' = 'verifySession.failed',
  ) => {
    try {
      await start();
    } catch (failure) {
      toast.error(t(failedKey, { error: errorText(failure) }));
    }
  };
  const useRecoveryKey = recovery.enterRecoveryKey;

  return (
    <div className="hv-us-sessions">
      <h2 className="hv-us-page-title">{t('settings.sessions.title')}</h2>
      {sessions.isPending ? (
        <div className="hv-sessions-loading" role="status" aria-label={t('common.loading')}>
          <Spinner size={20} />
        </div>
      ) : sessions.isError && !sessions.data ? (
        <section className="hv-us-section">
          <p className="hv-us-error" role="alert">
            {t('settings.sessions.loadSessionsFailed')}
          </p>
          <div>
            <Button variant="secondary" size="sm" onClick={() => void sessions.refetch()}>
              {t('common.retry')}
            </Button>
          </div>
        </section>
      ) : (
        <>
          <section className="hv-us-section" aria-label={t('settings.sessions.currentDevice')}>
            <h3 className="hv-us-section-title">{t('settings.sessions.currentDevice')}</h3>
            {current && (
              <ul className="hv-session-list">
                <SessionRowView {...rowProps(current)} />
              </ul>
            )}
            {current && current.isVerified === false && (
              <>
                <p className="hv-us-note">
                  {hasOtherVerified || hasRecoveryKey ? t('settings.sessions.verifyThisSession') : t('settings.sessions.cannotVerifyThisSession')}
                </p>
                <div className="hv-session-verify-actions">
                  {hasOtherVerified && (
                    <Button variant="secondary" size="sm" onClick={() => void startVerification(verification.verifySelf)}>
                      {t('verifySession.useOtherDevice')}
                    </Button>
                  )}
                  {hasRecoveryKey && useRecoveryKey && (
                    <Button
                      variant="secondary"
                      size="sm"
                      onClick={() => void useRecoveryKey().then(() => sessions.refetch())}
                    >
                      {t('verifySession.useRecoveryKey')}
                    </Button>
                  )}
                  {!hasOtherVerified && !hasRecoveryKey && (
                    <Button variant="secondary" size="sm" onClick={() => openSettings('encryption')}>
                      {t('settings.encryption.title')}
                    </Button>
                  )}
                </div>
              </>
            )}
          </section>
          <section className="hv-us-section" aria-label={t('settings.sessions.yourDevices')}>
            <div className="hv-us-row">
              <div className="hv-us-row-text">
                <h3 className="hv-us-section-title">{t('settings.sessions.yourDevices')}</h3>
                <p className="hv-us-note">{t('settings.sessions.devicesDescription')}</p>
              </div>
              <div className="hv-us-control">
                {chosen.length > 0 && (
                  <Button variant="danger" size="sm" disabled={anyRunning} onClick={() => void actions.remove(chosen)}>
                    {t('settings.sessions.removeSelected', { count: chosen.length })}
                  </Button>
                )}
                <Button variant="secondary" size="sm" loading={sessions.isFetching} keepLabelWhileLoading onClick={() => void sessions.refetch()}>
                  {t('common.refresh')}
                </Button>
              </div>
            </div>
            {actions.panel && (
              <ReauthPanel panel={actions.panel} flow={actions.flow} actionLabel={t('settings.sessions.confirmRemove')} />
            )}
            {others.length ? (
              <ul className="hv-session-list">
                {others.map((row) => (
                  <SessionRowView
                    key={row.deviceId}
                    {...rowProps(row)}
                    selected={selected.has(row.deviceId)}
                    onSelect={(on) => choose(row, on)}
                  />
                ))}
              </ul>
            ) : (
              <p className="hv-us-note">{t('settings.sessions.noSessionsFound')}</p>
            )}
          </section>
        </>
      )}
    </div>
  );
}
