/** The ringing of an incoming direct call: who calls, voice or video, decline and accept. */
import { useTranslation } from 'react-i18next';

import { useRoomSummary } from '../hooks/core_queries';
import { Avatar } from '../kit/Avatar';
import { IconPhone, IconPhoneOff, IconVideo } from '../kit/icons';
import type { IncomingCallView } from './call_manager';
import { useCallManager } from './call_context';

export function IncomingCallOverlay({ incoming }: { incoming: IncomingCallView }) {
  const { t } = useTranslation();
  const manager = useCallManager()!;
  const room = useRoomSummary(incoming.roomId);
  const kind = t(incoming.voiceOnly ? 'voice.incomingVoiceCall' : 'voice.incomingVideoCall');
  return (
    <div className="hv-call-incoming" role="alertdialog" aria-label={`${kind}: ${incoming.callerName}`} data-testid="incoming-call">
      <span className="hv-call-incoming-ring">
        <Avatar name={incoming.callerName} userId={incoming.callerId} mxcUrl={room?.avatarUrl ?? null} size="xl" />
      </span>
      <span className="hv-call-incoming-name">{incoming.callerName}</span>
      <span className="hv-call-incoming-kind">
        {incoming.voiceOnly ? <IconPhone size={14} aria-hidden="true" /> : <IconVideo size={14} aria-hidden="true" />}
        {kind}
      </span>
      <span className="hv-call-incoming-actions">
        <span className="hv-call-incoming-action">
          <button type="button" className="hv-call-round hv-call-round-decline" aria-label={t('voice.declineShort')} onClick={() => void manager.decline()}>
            <IconPhoneOff size={22} aria-hidden="true" />
          </button>
          <span>{t('voice.declineShort')}</span>
        </span>
        <span className="hv-call-incoming-action">
          <button type="button" className="hv-call-round hv-call-round-accept" aria-label={t('voice.acceptShort')} onClick={() => void manager.accept(incoming)}>
            <IconPhone size={22} aria-hidden="true" />
          </button>
          <span>{t('voice.acceptShort')}</span>
        </span>
      </span>
    </div>
  );
}
