/** The emoji comparison of one verification: waiting for the other side, the seven emojis to
 * compare, and how it ended. */
import { useAtom } from 'jotai';
import { useTranslation } from 'react-i18next';

import { Button } from '../kit/Button';
import { Dialog } from '../kit/Dialog';
import { IconAlertTriangle, IconShieldCheck } from '../kit/icons';
import { Spinner } from '../kit/Spinner';
import { CLOSED_EMOJI_DIALOG, emojiDialogAtom, forFlow, type EmojiDialogState } from './emoji_runner';
import { useStopEmojiVerification } from './security_actions';

/** Above the verify-this-session gate, below confirmations. */
export const EMOJI_DIALOG_LAYER = 4;

export interface EmojiVerificationViewProps {
  state: EmojiDialogState;
  isSelf: boolean;
  onCancel(): void;
  onMismatch(): void;
  onMatch(): void;
  onClose(): void;
}

export function EmojiVerificationView({ state, isSelf, onCancel, onMismatch, onMatch, onClose }: EmojiVerificationViewProps) {
  const { t } = useTranslation();
  const user = state.otherUserId ?? '';
  const waitingText = !isSelf && user ? t('verification.waitingFor', { user }) : t('verification.waitingForOther');
  const open = state.phase === 'waiting' || state.phase === 'comparing';
  let body;
  let footer;
  switch (state.phase) {
    case 'waiting':
      body = (
        <div className="hv-verify-waiting" role="status">
          <Spinner size={28} />
          <p className="hv-dialog-text">{waitingText}</p>
        </div>
      );
      footer = (
        <Button variant="secondary" onClick={onCancel}>
          {t('common.cancel')}
        </Button>
      );
      break;
    case 'comparing':
      body = (
        <>
          <p className="hv-dialog-text">
            {isSelf ? t('verification.compareEmojisDevices') : t('verification.compareEmojisUser', { user })}
          </p>
          <ol className="hv-verify-emojis" data-testid="verification-emojis">
            {state.emojis.map((emoji, index) => (
              <li key={index} className="hv-verify-emoji">
                <span className="hv-verify-emoji-symbol" aria-hidden="true">
                  {emoji.symbol}
                </span>
                <span className="hv-verify-emoji-name">{emoji.description}</span>
              </li>
            ))}
          </ol>
          {state.confirmed && (
            <div className="hv-verify-waiting-line" role="status">
              <Spinner size={16} />
              <span>{waitingText}</span>
            </div>
          )}
        </>
      );
      footer = (
        <>
          <Button variant="danger" onClick={onMismatch}>
            {t('verification.theyDontMatch')}
          </Button>
          <Button onClick={onMatch} disabled={state.confirmed}>
            {t('verification.theyMatch')}
          </Button>
        </>
      );
      break;
    case 'done':
      body = (
        <div className="hv-verify-outcome" role="status">
          <IconShieldCheck size={40} className="hv-verify-outcome-done" aria-hidden="true" />
          <strong>{t('verification.complete')}</strong>
          <p className="hv-dialog-text">
            {isSelf || !user ? t('verification.deviceVerifiedOther') : t('verification.deviceVerified', { user })}
          </p>
        </div>
      );
      footer = <Button onClick={onClose}>{t('common.done')}</Button>;
      break;
    case 'cancelled':
      body = (
        <div className="hv-verify-outcome" role="status">
          <IconAlertTriangle size={40} className="hv-verify-outcome-cancelled" aria-hidden="true" />
          <strong>{t('verification.cancelled')}</strong>
          <p className="hv-dialog-text">{t('verification.cancelledNote')}</p>
          {state.reason && <p className="hv-verify-reason">{state.reason}</p>}
        </div>
      );
      footer = <Button onClick={onClose}>{t('common.done')}</Button>;
      break;
  }
  return (
    <Dialog
      open
      size="sm"
      layer={EMOJI_DIALOG_LAYER}
      className="hv-verify-dialog"
      title={isSelf ? t('verification.verifyDevice') : t('verification.verifyUser')}
      onClose={open ? onCancel : onClose}
      footer={footer}
    >
      {body}
    </Dialog>
  );
}

/** The page's emoji dialog, driven by the emoji runner. */
export function EmojiVerificationModal() {
  const [state, setState] = useAtom(emojiDialogAtom);
  const stopRunner = useStopEmojiVerification();
  const flow = state.request;
  if (!state.open || !flow) return null;
  const close = () => {
    stopRunner();
    setState(CLOSED_EMOJI_DIALOG);
  };
  const isSelf = !!flow.isSelfVerification<boolean>();
  return (
    <EmojiVerificationView
      state={state}
      isSelf={isSelf}
      onCancel={() => {
        flow.cancel().catch(() => {});
        close();
      }}
      onMismatch={() => {
        // The answer is not awaited: the comparison is over for this side at once.
        flow.mismatch().catch(() => {});
        forFlow(setState, flow, (current) => ({ ...current, phase: 'cancelled', reason: null }));
      }}
      onMatch={() => {
        forFlow(setState, flow, (current) => ({ ...current, confirmed: true }));
        // The verification is done when the other side has confirmed too; the runner hears it.
        flow.confirm().catch(() => forFlow(setState, flow, (current) => (current.phase === 'done' ? current : { ...current, phase: 'cancelled' })));
      }}
      onClose={close}
    />
  );
}
