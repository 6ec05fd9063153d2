/** The interface sounds, by name: files the page's build synthesises under /assets/sounds/. */
export const interfaceSounds = {
  mute: '/assets/sounds/mute.wav',
  unmute: '/assets/sounds/unmute.wav',
  deafen: '/assets/sounds/deafen.wav',
  undeafen: '/assets/sounds/undeafen.wav',
  'camera-on': '/assets/sounds/camera_on.wav',
  'camera-off': '/assets/sounds/camera_off.wav',
  alert: '/assets/sounds/alert.wav',
  'call-join': '/assets/sounds/call_join.wav',
  'call-leave': '/assets/sounds/call_leave.wav',
  'raise-hand': '/assets/sounds/raise_hand.wav',
  'screenshare-start': '/assets/sounds/screenshare_start.wav',
  'screenshare-stop': '/assets/sounds/screenshare_stop.wav',
  reaction: '/assets/sounds/reaction.wav',
  'call-declined': '/assets/sounds/call_declined.wav',
  'call-no-answer': '/assets/sounds/call_no_answer.wav',
  ringback: '/assets/sounds/ringback.wav',
  ringtone: '/assets/sounds/ringtone.wav',
  'watch-together-start': '/assets/sounds/watch_together_start.wav',
} as const;

export type SoundName = keyof typeof interfaceSounds;

const VOLUME = 0.5;

function audioFor(name: SoundName): HTMLAudioElement | null {
  try {
    const audio = new Audio(interfaceSounds[name]);
    audio.volume = VOLUME;
    return audio;
  } catch {
    return null;
  }
}

/** Plays the sound once; a missing file or a refused autoplay is ignored. */
export function playSound(name: SoundName): void {
  const audio = audioFor(name);
  if (!audio) return;
  try {
    void audio.play()?.catch(() => {});
  } catch {
    // No sound: nothing else depends on it.
  }
}

/** Plays the sound over and over until the returned function is called. */
export function playLoop(name: SoundName): () => void {
  const audio = audioFor(name);
  if (!audio) return () => {};
  audio.loop = true;
  try {
    void audio.play()?.catch(() => {});
  } catch {
    // As for a single sound.
  }
  return () => {
    audio.pause();
    audio.currentTime = 0;
  };
}
