/** The play and pause button of the audio players and the recorder's preview. */
import { useTranslation } from 'react-i18next';

import { IconButton } from '../kit';
import { IconPlayerPause, IconPlayerPlay } from '../kit/icons';

export interface PlayPauseButtonProps {
  playing: boolean;
  disabled?: boolean;
  onToggle(): Promise<void>;
  /** What to do when the engine refuses to play; players stay silent. */
  onRefused?(error: unknown): void;
}

export function PlayPauseButton({ playing, disabled, onToggle, onRefused }: PlayPauseButtonProps) {
  const { t } = useTranslation();
  return (
    <IconButton
      size="sm"
      bordered
      label={playing ? t('voiceMessagePlayer.pause') : t('voiceMessagePlayer.play')}
      disabled={disabled}
      onClick={() => void onToggle().catch((error) => onRefused?.(error))}
    >
      {playing ? <IconPlayerPause size={16} /> : <IconPlayerPlay size={16} />}
    </IconButton>
  );
}
