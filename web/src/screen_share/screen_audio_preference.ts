/** Whether a screen share also shares the system's sound; the picker's switch. */
export const SCREEN_AUDIO_KEY = 'hv_share_screen_audio';

export function readScreenAudioPreference(storage: Storage | undefined = globalThis.localStorage): boolean {
  try {
    return storage?.getItem(SCREEN_AUDIO_KEY) !== 'false';
  } catch {
    return true;
  }
}

export function writeScreenAudioPreference(
  share: boolean,
  storage: Storage | undefined = globalThis.localStorage,
): void {
  try {
    storage?.setItem(SCREEN_AUDIO_KEY, String(share));
  } catch {
    // Without storage the choice holds for this share only.
  }
}
