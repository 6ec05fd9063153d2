/** The notice that ends a direct call in which the user has been left alone. */
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { classNames } from '../kit/class_names';
import { IDLE_CLOCK, nextAloneClock, secondsLeft } from './alone_notice';
import { useCallManager, useCallSnapshot } from './call_context';

const TICK_MS = 250;

export function AloneNotice({ inside }: { inside: boolean }) {
  const { t } = useTranslation();
  const manager = useCallManager()!;
  const snapshot = useCallSnapshot();
  const [clock, setClock] = useState(IDLE_CLOCK);
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => setClock((before) => nextAloneClock(before, snapshot, Date.now())), [snapshot]);
  useEffect(() => {
    if (clock.graceUntil === null || clock.stayed) return;
    const timer = setInterval(() => setNow(Date.now()), TICK_MS);
    return () => clearInterval(timer);
  }, [clock]);
  const seconds = secondsLeft(clock, now);
  useEffect(() => {
    if (seconds === 0) void manager.hangup();
  }, [seconds, manager]);
  if (seconds === null || seconds === 0) return null;
  const ringEnded = snapshot?.ring === 'declined' || snapshot?.ring === 'unanswered';
  return (
    <div className={classNames('hv-call-alone', inside && 'hv-call-alone-inside')} role="alertdialog" aria-label={t('call.aloneTitle')}>
      <div className="hv-call-alone-card">
        <strong>{t('call.aloneTitle')}</strong>
        <span>{t('call.aloneLeaving', { seconds })}</span>
        <span className="hv-call-alone-actions">
          <button type="button" className="hv-call-pill" onClick={() => setClock({ ...clock, stayed: true, graceUntil: null })}>
            {t('call.stay')}
          </button>
          {ringEnded && (
            <button type="button" className="hv-call-pill" onClick={() => void manager.getController()?.ringAgain()}>
              {t('call.ringAgain')}
            </button>
          )}
          <button type="button" className="hv-call-pill hv-call-pill-danger" onClick={() => void manager.hangup()}>
            {t('call.leaveNow')}
          </button>
        </span>
      </div>
    </div>
  );
}
