/** An audio file in the conversation: play and pause, its name and size, a track to seek on and
 * the time. */
import type { MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { formatSize } from '../kit';
import { useEventMedia } from '../message_body/use_event_media';
import type { MediaInfo } from '../timeline/entry_types';
import { PlayPauseButton } from './PlayPauseButton';
import { playerTime, useAudioPlayback } from './use_audio_playback';
import { clockOf } from './waveform';
import './voice_messages.css';

export function AudioFilePlayer({ info }: { info: MediaInfo }) {
  const { t } = useTranslation();
  const media = useEventMedia(info, true, 'full');
  const playback = useAudioPlayback(media.mediaSrc, info.durationMs);
  const name = info.filename || t('timeline.audioFile');
  const seek = (event: MouseEvent<HTMLDivElement>) => {
    const box = event.currentTarget.getBoundingClientRect();
    playback.seek(Math.max(0, Math.min(1, (event.clientX - box.left) / box.width)));
  };
  return (
    <div className="hv-audio-player" data-testid="audio-player">
      <PlayPauseButton playing={playback.playing} disabled={!playback.ready} onToggle={playback.toggle} />
      <div className="hv-audio-player-main">
        <div className="hv-audio-player-facts">
          <span className="hv-file-name" title={name}>
            {name}
          </span>
          {info.size !== null && <span className="hv-file-size">{formatSize(info.size)}</span>}
        </div>
        <div className="hv-audio-track" onClick={seek}>
          <div className="hv-audio-track-fill" style={{ width: `${playback.played * 100}%` }} />
        </div>
      </div>
      <span className="hv-voice-time">{playerTime(playback.playing, playback.positionMs, playback.durationMs, (ms) => clockOf(ms))}</span>
    </div>
  );
}
