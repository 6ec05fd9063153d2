/** A voice message in the conversation: play and pause, its waveform (click to seek) and the
 * time. */
import { useEffect, useState } from 'react';

import { useEventMedia } from '../message_body/use_event_media';
import type { MediaInfo } from '../timeline/entry_types';
import { PlayPauseButton } from './PlayPauseButton';
import { playerTime, useAudioPlayback } from './use_audio_playback';
import { clockOf, normalisedWaveform } from './waveform';
import { WaveformBars } from './WaveformBars';
import './voice_messages.css';

const COMPUTED_BARS = 60;

/** A waveform read from the audio itself, for a message that carries none. */
async function waveformFromAudio(src: string): Promise<number[]> {
  const data = await (await fetch(src)).arrayBuffer();
  const context = new OfflineAudioContext(1, 1, 48_000);
  const buffer = await context.decodeAudioData(data);
  const channel = buffer.getChannelData(0);
  const part = Math.max(1, Math.floor(channel.length / COMPUTED_BARS));
  return Array.from({ length: COMPUTED_BARS }, (_, bar) => {
    let sum = 0;
    const slice = channel.subarray(bar * part, (bar + 1) * part);
    for (const sample of slice) sum += sample * sample;
    return Math.min(1, Math.sqrt(sum / Math.max(1, slice.length)) * 4);
  });
}

export function VoiceMessagePlayer({ info }: { info: MediaInfo }) {
  const media = useEventMedia(info, true, 'full');
  const playback = useAudioPlayback(media.mediaSrc, info.durationMs);
  const [computed, setComputed] = useState<number[] | null>(null);
  const given = info.waveform && info.waveform.length > 0 ? normalisedWaveform(info.waveform) : null;

  useEffect(() => {
    if (given || !media.mediaSrc) return;
    let live = true;
    waveformFromAudio(media.mediaSrc).then(
      (values) => live && setComputed(values),
      () => live && setComputed(new Array(COMPUTED_BARS).fill(0)),
    );
    return () => {
      live = false;
    };
  }, [given, media.mediaSrc]);

  const values = given ?? computed ?? new Array(COMPUTED_BARS).fill(0);
  return (
    <div className="hv-voice-player" data-testid="voice-player" data-playing={playback.playing ? '' : undefined}>
      <PlayPauseButton playing={playback.playing} disabled={!playback.ready} onToggle={playback.toggle} />
      <WaveformBars values={values} played={playback.played} onSeek={playback.seek} label={info.filename} />
      <span className="hv-voice-time">{playerTime(playback.playing, playback.positionMs, playback.durationMs, (ms) => clockOf(ms))}</span>
    </div>
  );
}
