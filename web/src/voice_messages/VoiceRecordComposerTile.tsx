/** The voice recorder in place of the composer's buttons: it records as soon as it opens, shows
 * the live level and the clock, and after the end plays the recording back before it is sent. */
import { useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import { useTranslation } from 'react-i18next';

import { uploadThroughCore } from '../attachments/core_upload';
import { timelineFor } from '../composer/timeline_access';
import { errorText, useToast } from '../feedback';
import { useClient } from '../hooks/use_client';
import { Button, IconButton } from '../kit';
import { IconPlayerPause, IconPlayerPlay, IconPlayerStop, IconSend, IconTrash, IconX } from '../kit/icons';
import { PlayPauseButton } from './PlayPauseButton';
import { rememberSentMedia } from './sent_media';
import { playerTime, useAudioPlayback } from './use_audio_playback';
import { RECORDING_LIMIT_MS, VoiceRecording } from './voice_recording';
import { clockOf, normalisedWaveform, WAVEFORM_MAX } from './waveform';
import { WaveformBars } from './WaveformBars';
import './voice_messages.css';

const LIVE_BARS = 18;
const WARNING_MS = 10_000;

export interface VoiceRecordComposerTileProps {
  roomId: string;
  threadId: string | null;
  replyToEventId: string | null;
  onClearReply(): void;
  onClose(): void;
}

export default function VoiceRecordComposerTile({ roomId, threadId, replyToEventId, onClearReply, onClose }: VoiceRecordComposerTileProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const client = useClient();
  const recording = useMemo(() => new VoiceRecording(), []);
  const state = useSyncExternalStore(recording.subscribe, recording.snapshot);
  const playback = useAudioPlayback(state.previewUrl, state.durationMs);
  const [sending, setSending] = useState(false);

  useEffect(() => {
    void recording.start();
    return () => recording.discard();
  }, [recording]);

  const close = () => {
    recording.discard();
    onClose();
  };

  const send = async () => {
    if (!state.blob || sending) return;
    setSending(true);
    try {
      const timeline = await timelineFor(client, roomId, threadId);
      const bytes = new Uint8Array(await state.blob.arrayBuffer());
      const source = await uploadThroughCore(timeline, bytes, 'audio/ogg', () => undefined, new AbortController().signal);
      rememberSentMedia(source, state.blob);
      await timeline.sendUploaded({
        source,
        size: bytes.length,
        filename: 'Voice message.ogg',
        mimetype: 'audio/ogg',
        caption: 'Voice message',
        voice: true,
        durationMs: state.durationMs,
        waveform: state.waveform.map((value) => Math.max(0, Math.min(WAVEFORM_MAX, Math.round(value)))),
        replyTo: replyToEventId,
      });
      if (replyToEventId) onClearReply();
      close();
    } catch (error) {
      toast.error(t('composer.voice.sendFailed', { error: errorText(error) }));
      setSending(false);
    }
  };

  if (state.error) {
    const message = { unsupported: 'composer.voice.unsupported', permission: 'composer.voice.permissionDenied', failed: 'composer.voice.failed' } as const;
    return (
      <div className="hv-voice-tile" data-testid="voice-recorder" role="alert">
        <span className="hv-voice-tile-message hv-voice-tile-problem">{t(message[state.error])}</span>
        {state.error !== 'unsupported' && (
          <Button size="sm" variant="secondary" onClick={() => void recording.start()}>
            {t('composer.voice.retry')}
          </Button>
        )}
        <IconButton size="sm" label={t('common.cancel')} onClick={close}>
          <IconX size={16} />
        </IconButton>
      </div>
    );
  }

  if (state.status === 'idle' || state.status === 'starting') {
    return (
      <div className="hv-voice-tile" data-testid="voice-recorder" data-status={state.status}>
        <span className="hv-voice-tile-message" role="status">
          {t('composer.voice.requesting')}
        </span>
        <IconButton size="sm" label={t('composer.voice.cancel')} onClick={close}>
          <IconTrash size={16} />
        </IconButton>
      </div>
    );
  }

  if (state.status === 'stopped') {
    return (
      <div className="hv-voice-tile" data-testid="voice-recorder" data-status="stopped">
        <PlayPauseButton
          playing={playback.playing}
          onToggle={playback.toggle}
          onRefused={(error) => toast.error(t('composer.voice.playFailed', { error: errorText(error) }))}
        />
        <span className="hv-voice-time">{playerTime(playback.playing, playback.positionMs, state.durationMs, (ms) => clockOf(ms))}</span>
        <WaveformBars values={normalisedWaveform(state.waveform)} played={playback.played} height={26} onSeek={playback.seek} />
        <IconButton size="sm" label={t('composer.voice.cancel')} onClick={close} disabled={sending}>
          <IconTrash size={16} />
        </IconButton>
        <IconButton size="sm" label={t('composer.voice.send')} onClick={() => void send()} disabled={sending} data-testid="voice-send">
          <IconSend size={16} />
        </IconButton>
      </div>
    );
  }

  const paused = state.status === 'paused';
  const remaining = RECORDING_LIMIT_MS - state.elapsedMs;
  const warning = remaining <= WARNING_MS;
  return (
    <div className="hv-voice-tile" data-testid="voice-recorder" data-status={state.status}>
      <span className={paused ? 'hv-voice-dot hv-voice-dot-paused' : 'hv-voice-dot'} aria-hidden="true" />
      <span className={warning ? 'hv-voice-time hv-voice-clock-warning' : 'hv-voice-time'} role="timer">
        {clockOf(warning ? remaining : state.elapsedMs, true)}
      </span>
      <span className="hv-voice-live" aria-hidden="true">
        {state.live.slice(-LIVE_BARS).map((level, index) => (
          <span key={index} style={{ height: `${Math.max(2, level * 24)}px` }} />
        ))}
      </span>
      <IconButton size="sm" label={paused ? t('composer.voice.resume') : t('composer.voice.pause')} onClick={() => (paused ? recording.resume() : recording.pause())}>
        {paused ? <IconPlayerPlay size={16} /> : <IconPlayerPause size={16} />}
      </IconButton>
      <IconButton size="sm" label={t('composer.voice.cancel')} onClick={close}>
        <IconTrash size={16} />
      </IconButton>
      <IconButton size="sm" label={t('composer.voice.stop')} onClick={() => void recording.stop()} data-testid="voice-stop">
        <IconPlayerStop size={16} />
      </IconButton>
    </div>
  );
}
