// The page's interface sounds, synthesised from tones when the page is built: no recorded
// sound goes into the program. Each sound is a list of notes (sine tones with a soft attack and
// release, optionally two frequencies at once), written as 16-bit mono PCM WAV.

const RATE = 22050;

interface Note {
  /** Frequencies in Hz sounding together; none is a rest. */
  hz: number[];
  /** Length in seconds. */
  s: number;
  /** Start frequency ratio of a glide to `hz` (1: steady). */
  glide?: number;
}

const note = (hz: number | number[], s: number, glide = 1): Note => ({ hz: Array.isArray(hz) ? hz : [hz], s, glide });
const rest = (s: number): Note => ({ hz: [], s });

// Equal-tempered pitches used below.
const C5 = 523.25, E5 = 659.25, G5 = 783.99, A5 = 880, C6 = 1046.5, E6 = 1318.5, G4 = 392, E4 = 329.63, C4 = 261.63;

/** The notes of each sound file, by file name under /assets/sounds/. */
export const SOUND_SCORES: Record<string, Note[]> = {
  'mute.wav': [note(E5, 0.08), note(C5, 0.12)],
  'unmute.wav': [note(C5, 0.08), note(E5, 0.12)],
  'deafen.wav': [note(G5, 0.07), note(E5, 0.07), note(C5, 0.12)],
  'undeafen.wav': [note(C5, 0.07), note(E5, 0.07), note(G5, 0.12)],
  'camera_on.wav': [note(A5, 0.16, 0.7)],
  'camera_off.wav': [note(E5, 0.16, 1.4)],
  'alert.wav': [note([A5, E6], 0.12), rest(0.03), note([C6, E6 * 1.26], 0.22)],
  'call_join.wav': [note(C5, 0.09), note(E5, 0.09), note(G5, 0.18)],
  'call_leave.wav': [note(G5, 0.09), note(E5, 0.09), note(C5, 0.18)],
  'raise_hand.wav': [note(C6, 0.1), note(E6, 0.14)],
  'screenshare_start.wav': [note(G5, 0.22, 0.6)],
  'screenshare_stop.wav': [note(G4, 0.22, 1.7)],
  'reaction.wav': [note(E6, 0.06, 0.8)],
  'call_declined.wav': [note(E4, 0.18), rest(0.08), note(C4, 0.3)],
  'call_no_answer.wav': [note(G4, 0.15), note(E4, 0.15), note(C4, 0.3)],
  'ringback.wav': [note([440, 480], 1.0), rest(2.0)],
  'ringtone.wav': [note(G5, 0.12), note(C6, 0.12), note(G5, 0.12), note(C6, 0.12), rest(0.9)],
  'watch_together_start.wav': [note(C5, 0.08), note(G5, 0.08), note(C6, 0.2)],
};

function samples(score: Note[]): Int16Array {
  const total = score.reduce((sum, n) => sum + Math.round(n.s * RATE), 0);
  const out = new Int16Array(total);
  let at = 0;
  for (const n of score) {
    const length = Math.round(n.s * RATE);
    const edge = Math.min(Math.round(0.01 * RATE), Math.floor(length / 2));
    const phases = n.hz.map(() => 0);
    for (let i = 0; i < length; i++) {
      const envelope = Math.min(1, i / Math.max(edge, 1), (length - i) / Math.max(edge, 1)) * Math.exp((-2.2 * i) / length);
      let value = 0;
      n.hz.forEach((hz, k) => {
        const glide = n.glide ?? 1;
        const current = hz * (glide + (1 - glide) * (i / length));
        phases[k] += (2 * Math.PI * current) / RATE;
        value += Math.sin(phases[k]) / n.hz.length;
      });
      out[at + i] = Math.round(value * envelope * 0.8 * 32767);
    }
    at += length;
  }
  return out;
}

/** One sound as a WAV file (RIFF, PCM, 16-bit, mono). */
export function wavFile(score: Note[]): Uint8Array {
  const pcm = samples(score);
  const bytes = new Uint8Array(44 + pcm.length * 2);
  const view = new DataView(bytes.buffer);
  const text = (offset: number, value: string) => [...value].forEach((c, i) => view.setUint8(offset + i, c.charCodeAt(0)));
  text(0, 'RIFF');
  view.setUint32(4, 36 + pcm.length * 2, true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true); // PCM
  view.setUint16(22, 1, true); // mono
  view.setUint32(24, RATE, true);
  view.setUint32(28, RATE * 2, true);
  view.setUint16(32, 2, true);
  view.setUint16(34, 16, true);
  text(36, 'data');
  view.setUint32(40, pcm.length * 2, true);
  pcm.forEach((sample, i) => view.setInt16(44 + i * 2, sample, true));
  return bytes;
}
