/** The raise-hand button and the eight reactions a participant can send. */
import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';

import { useCallManager, useCallSnapshot } from './call_context';

export const REACTIONS: readonly { emoji: string; name: string }[] = [
  { emoji: '👍', name: 'thumbsup' },
  { emoji: '👏', name: 'clap' },
  { emoji: '😂', name: 'laugh' },
  { emoji: '❤️', name: 'heart' },
  { emoji: '🎉', name: 'party' },
  { emoji: '😮', name: 'surprised' },
  { emoji: '🤔', name: 'thinking' },
  { emoji: '👎', name: 'thumbsdown' },
];

export function ReactionPanel({ onClose }: { onClose(): void }) {
  const { t } = useTranslation();
  const manager = useCallManager();
  const snapshot = useCallSnapshot();
  const ref = useRef<HTMLDivElement>(null);
  const controller = manager?.getController();
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && onClose();
    const onPointer = (event: PointerEvent) => {
      if (!ref.current?.contains(event.target as Node) && !(event.target as Element)?.closest?.('[data-reactions-toggle]')) onClose();
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('pointerdown', onPointer);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('pointerdown', onPointer);
    };
  }, [onClose]);
  const raised = !!snapshot?.handRaised;
  return (
    <div className="hv-call-reactions" ref={ref} role="toolbar" aria-label={t('voice.reactions')}>
      <button type="button" className="hv-call-reaction-button" onClick={() => void controller?.setHandRaised(!raised)}>
        ✋ <span>{t(raised ? 'call.lowerHand' : 'call.raiseHand')}</span>
      </button>
      <span className="hv-call-reactions-divider" aria-hidden="true" />
      {REACTIONS.map(({ emoji, name }) => (
        <button
          key={name}
          type="button"
          className="hv-call-reaction-button"
          aria-label={name}
          onClick={() => void controller?.sendReaction(emoji, name)}
        >
          {emoji}
        </button>
      ))}
    </div>
  );
}
