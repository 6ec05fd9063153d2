/** The numbers behind a voice message: the level of the microphone, the waveform sent with the
 * message, and the times the players show. */

export const WAVEFORM_MAX = 1024;
const BARS_MIN = 8;
const BARS_MAX = 120;
const BARS_PER_SECOND = 4;
const LEVEL_BOOST = 2.4;

/** The loudness of one analyser read (time-domain bytes around 128), from 0 to 1. */
export function levelOf(timeDomain: Uint8Array): number {
  if (timeDomain.length === 0) return 0;
  let sum = 0;
  for (const byte of timeDomain) {
    const value = (byte - 128) / 128;
    sum += value * value;
  }
  return Math.min(1, Math.sqrt(sum / timeDomain.length) * LEVEL_BOOST);
}

/** The waveform of a recording: four bars a second (8 to 120), each the loudest level of its
 * share of the samples, on a scale of 0 to 1024; none without samples. */
export function waveformOf(levels: readonly number[], durationMs: number): number[] {
  const n = levels.length;
  if (n === 0) return [];
  const bars = Math.min(BARS_MAX, Math.max(BARS_MIN, Math.round((durationMs / 1000) * BARS_PER_SECOND)));
  const waveform: number[] = [];
  for (let bar = 0; bar < bars; bar++) {
    const start = Math.floor((bar * n) / bars);
    const end = Math.max(start + 1, Math.floor(((bar + 1) * n) / bars));
    let loudest = 0;
    for (let at = start; at < Math.min(end, n); at++) loudest = Math.max(loudest, levels[at]);
    waveform.push(Math.round(Math.min(1, loudest) * WAVEFORM_MAX));
  }
  return waveform;
}

/** A received waveform on a scale of 0 to 1 (values above 1 are read as 0–1024). */
export function normalisedWaveform(waveform: readonly number[]): number[] {
  const scaled = waveform.some((value) => value > 1);
  return waveform.map((value) => Math.max(0, Math.min(1, scaled ? value / WAVEFORM_MAX : value)));
}

/** Minutes ":" two-digit seconds; two-digit minutes when asked (the recorder's clock). */
export function clockOf(ms: number, padMinutes = false): string {
  const seconds = Math.max(0, Math.round(ms / 1000));
  const minutes = String(Math.floor(seconds / 60));
  return `${padMinutes ? minutes.padStart(2, '0') : minutes}:${String(seconds % 60).padStart(2, '0')}`;
}
