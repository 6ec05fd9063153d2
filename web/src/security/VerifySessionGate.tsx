/** The full-window request to verify a fresh session (or to set up encryption for an account
 * without an identity), with a way to skip it for this session and a way to sign out. */
import { useAtomValue, useStore } from 'jotai';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { useAccounts } from '../accounts';
import { confirmAtom, errorText, useConfirm, useToast } from '../feedback';
import { useClient, useOwnUserId } from '../hooks/use_client';
import { Button } from '../kit/Button';
import { Dialog } from '../kit/Dialog';
import { IconShieldCheck } from '../kit/icons';
import { useAccountValue } from '../settings/local_value';
import { recoveryActionsAtom, useRefreshSecurityStatus, useVerificationStarts } from './security_actions';
import { gateCaseOf, securityStatusAtom, type GateCase, type SecurityStatus } from './security_status';

/** Per account: the device id whose gate was skipped. */
export const SKIPPED_DEVICE_KEY = 'hv_verify_skipped_device';

/** Above the page's other dialogs, below the emoji dialog and confirmations. */
const GATE_LAYER = 2;

export type GateAction = 'other-device' | 'recovery-key' | 'set-up' | 'skip' | 'sign-out';

export interface VerifySessionGateViewProps {
  gate: GateCase;
  status: SecurityStatus;
  /** The action whose work is running. */
  running: GateAction | null;
  /** The actions whose flows are not available here. */
  unavailable: ReadonlySet<GateAction>;
  onAction(action: GateAction): void;
}

export function VerifySessionGateView({ gate, status, running, unavailable, onAction }: VerifySessionGateViewProps) {
  const { t } = useTranslation();
  const button = (action: GateAction) => ({
    loading: running === action,
    disabled: (running !== null && running !== action) || unavailable.has(action),
    onClick: () => onAction(action),
  });
  const title = gate === 'set-up' ? t('verifySession.setupTitle') : t('verifySession.title');
  const text =
    gate === 'set-up' ? t('verifySession.setupBody') : gate === 'no-way' ? t('verifySession.noWayToVerify') : t('verifySession.body');
  const keyIsPrimary = !status.hasOtherVerifiedSession;
  return (
    <Dialog open size="md" layer={GATE_LAYER} className="hv-verify-gate" label={title}>
      <div className="hv-verify-gate-body" data-testid="verify-gate" data-gate={gate}>
        <IconShieldCheck size={48} className="hv-verify-gate-icon" aria-hidden="true" />
        <h2 className="hv-verify-gate-title">{title}</h2>
        <p className="hv-dialog-text">{text}</p>
        <div className="hv-verify-gate-actions">
          {gate === 'set-up' && (
            <Button fullWidth {...button('set-up')}>
              {t('verifySession.setupButton')}
            </Button>
          )}
          {gate === 'no-way' && (
            <Button fullWidth variant="danger" {...button('set-up')}>
              {t('verifySession.resetAndSetUp')}
            </Button>
          )}
          {gate === 'verify' && status.hasOtherVerifiedSession && (
            <Button fullWidth {...button('other-device')}>
              {t('verifySession.useOtherDevice')}
            </Button>
          )}
          {gate === 'verify' && status.hasRecoveryKey && (
            <Button fullWidth variant={keyIsPrimary ? 'primary' : 'secondary'} {...button('recovery-key')}>
              {t('verifySession.useRecoveryKey')}
            </Button>
          )}
          {gate === 'verify' && (
            <button type="button" className="hv-verify-gate-link" {...button('set-up')}>
              {t('verifySession.reset')}
            </button>
          )}
        </div>
        <div className="hv-verify-gate-footer">
          <button type="button" className="hv-verify-gate-link" {...button('skip')}>
            {t('verifySession.skip')}
          </button>
          <span aria-hidden="true">·</span>
          <button type="button" className="hv-verify-gate-link" {...button('sign-out')}>
            {t('settings.account.logout')}
          </button>
        </div>
      </div>
    </Dialog>
  );
}

/** The form of the gate for this session, or null while it does not show; `skip` hides it for
 * this session for good. */
export function useGateCase(): { gate: GateCase | null; skip(): void } {
  const client = useClient();
  const userId = useOwnUserId();
  const status = useAtomValue(securityStatusAtom);
  const deviceId = client.session<{ deviceId?: string } | null>()?.deviceId ?? null;
  const [skipped, setSkipped] = useAccountValue<string | null>(SKIPPED_DEVICE_KEY, null, userId);
  return {
    gate: gateCaseOf(status, !!deviceId && skipped === deviceId),
    skip: () => {
      if (deviceId) setSkipped(deviceId);
    },
  };
}

/** The gate of the signed-in account, shown until this session is verified or skipped. */
export function VerifySessionGate() {
  const { t } = useTranslation();
  const userId = useOwnUserId();
  const { sessionStore } = useAccounts();
  const status = useAtomValue(securityStatusAtom);
  const recovery = useAtomValue(recoveryActionsAtom);
  const starts = useVerificationStarts();
  const refresh = useRefreshSecurityStatus();
  const confirm = useConfirm();
  const toast = useToast();
  const { gate, skip } = useGateCase();
  const [running, setRunning] = useState<GateAction | null>(null);
  const store = useStore();
  const askingToSkip = useRef(false);
  // A session verified while the skip is being asked about needs no answer any more.
  useEffect(() => {
    if (gate || !askingToSkip.current) return;
    askingToSkip.current = false;
    store.get(confirmAtom)?.resolve(false);
    store.set(confirmAtom, null);
  }, [gate, store]);
  if (!gate) return null;

  const unavailable = new Set<GateAction>();
  if (!recovery.enterRecoveryKey) unavailable.add('recovery-key');
  if (!recovery.setUpEncryption) unavailable.add('set-up');

  const run = async (action: GateAction, work: () => Promise<void>) => {
    setRunning(action);
    try {
      await work();
    } finally {
      setRunning(null);
    }
  };

  const onAction = (action: GateAction) => {
    switch (action) {
      case 'other-device':
        void run(action, async () => {
          try {
            await starts.verifySelf();
          } catch (failure) {
            toast.error(t('verifySession.failed', { error: errorText(failure) }));
          }
        });
        return;
      case 'recovery-key':
        void run(action, async () => {
          await recovery.enterRecoveryKey?.();
          refresh();
        });
        return;
      case 'set-up':
        void run(action, async () => {
          await recovery.setUpEncryption?.();
          refresh();
        });
        return;
      case 'skip':
        void run(action, async () => {
          askingToSkip.current = true;
          const yes = await confirm({
            title: t('verifySession.skipConfirmTitle'),
            message: t('verifySession.skipConfirmBody'),
            confirmLabel: t('verifySession.skipConfirm'),
            danger: true,
            cancelPrimary: true,
          });
          askingToSkip.current = false;
          if (yes) skip();
        });
        return;
      case 'sign-out':
        void run(action, () => sessionStore.signOut(userId));
        return;
    }
  };

  return <VerifySessionGateView gate={gate} status={status} running={running} unavailable={unavailable} onAction={onAction} />;
}
