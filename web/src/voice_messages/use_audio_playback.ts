/** Playing one audio address: play and pause, where it is, how long it lasts, and seeking. */
import { useEffect, useRef, useState } from 'react';

export function useAudioPlayback(src: string | null, knownDurationMs: number | null) {
  const audio = useRef<HTMLAudioElement | null>(null);
  const [playing, setPlaying] = useState(false);
  const [position, setPosition] = useState(0);
  const [metadataMs, setMetadataMs] = useState<number | null>(null);

  useEffect(() => {
    if (!src) return;
    const element = new Audio();
    element.preload = 'metadata';
    element.src = src;
    audio.current = element;
    const onTime = () => setPosition(element.currentTime * 1000);
    const onMetadata = () => Number.isFinite(element.duration) && setMetadataMs(element.duration * 1000);
    const onEnd = () => (setPlaying(false), setPosition(0));
    const onPause = () => setPlaying(false);
    const onPlay = () => setPlaying(true);
    element.addEventListener('timeupdate', onTime);
    element.addEventListener('loadedmetadata', onMetadata);
    element.addEventListener('durationchange', onMetadata);
    element.addEventListener('ended', onEnd);
    element.addEventListener('pause', onPause);
    element.addEventListener('play', onPlay);
    return () => {
      element.pause();
      element.removeAttribute('src');
      audio.current = null;
      setPlaying(false);
      setPosition(0);
    };
  }, [src]);

  const durationMs = knownDurationMs && knownDurationMs > 0 ? knownDurationMs : metadataMs;
  return {
    ready: !!src,
    playing,
    positionMs: position,
    durationMs,
    played: durationMs ? Math.min(1, position / durationMs) : 0,
    /** Starts or pauses; answers the engine's refusal to play, if any. */
    toggle: async (): Promise<void> => {
      const element = audio.current;
      if (!element) return;
      if (!element.paused) {
        element.pause();
        return;
      }
      await element.play();
    },
    seek: (fraction: number) => {
      const element = audio.current;
      const total = durationMs ?? (element && Number.isFinite(element.duration) ? element.duration * 1000 : null);
      if (!element || !total) return;
      element.currentTime = (fraction * total) / 1000;
      setPosition(fraction * total);
    },
  };
}

/** The time a player shows: what is left while playing, else the length; "--:--" unknown. */
export function playerTime(playing: boolean, positionMs: number, durationMs: number | null, clock: (ms: number) => string): string {
  if (!durationMs) return '--:--';
  return clock(playing ? Math.max(0, durationMs - positionMs) : durationMs);
}
