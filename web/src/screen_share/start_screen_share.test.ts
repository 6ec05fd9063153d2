import { describe, expect, it } from 'vitest';

import type { PickerChoice } from '../desktop/desktop_picker';
import { TestShell } from '../desktop/test_shell';
import type { ShellChannel } from '../shell';
import { startScreenShare, type ShareParts } from './start_screen_share';

/** A track that records being stopped and can be ended from outside. */
class FakeTrack extends EventTarget {
  stops = 0;
  constructor(readonly kind: string) {
    super();
  }
  stop() {
    this.stops++;
  }
}

function setUp({
  support = { video: true, audio: true },
  choice = { id: 'window:42', name: 'Editor', audio: true } as PickerChoice | null,
  startFails = false,
} = {}) {
  const shell = new TestShell({
    screen_capture_supported: () => support,
    start_screen_capture: () => {
      if (startFails) throw 'window not found';
      return null;
    },
  });
  const video = new FakeTrack('video');
  const audio = new FakeTrack('audio');
  const made = { pickerOpened: 0, audioClosed: 0, frames: null as ShellChannel<Uint8Array> | null };
  const parts: ShareParts = {
    openPicker: async () => {
      made.pickerOpened++;
      return choice;
    },
    videoTrack: (frames) => {
      made.frames = frames;
      return video as unknown as MediaStreamTrack;
    },
    audioTrack: async () => ({
      track: audio as unknown as MediaStreamTrack,
      close: () => {
        made.audioClosed++;
      },
    }),
  };
  return { shell, video, audio, made, start: () => startScreenShare(shell, parts) };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('starting a native screen share', () => {
  it('answers nothing without capture support, and null when the picker is cancelled; neither starts a capture', async () => {
    const unsupported = setUp({ support: { video: false, audio: false } });
    expect(await unsupported.start()).toBeUndefined();
    expect(unsupported.made.pickerOpened).toBe(0);

    const cancelled = setUp({ choice: null });
    expect(await cancelled.start()).toBeNull();
    for (const { shell } of [unsupported, cancelled]) expect(shell.commands('start_screen_capture')).toEqual([]);
  });

  it.each([
    ['audio chosen and supported', true, true, true],
    ['audio switched off', false, true, false],
    ['audio unsupported', true, false, false],
  ])('with %s, asks the shell for sound only when both allow it', async (_, chosen, supported, shared) => {
    const { shell, start } = setUp({
      support: { video: true, audio: supported },
      choice: { id: 'screen:0', name: 'Screen 1', audio: chosen },
    });
    const share = await start();
    const [args] = shell.commands('start_screen_capture');
    expect(args.id).toBe('screen:0');
    expect(args.audio).toBe(shared);
    expect(JSON.parse(JSON.stringify(args.frames))).toHaveProperty('$channel');
    expect(JSON.parse(JSON.stringify(args.audioOut))).toHaveProperty('$channel');
    expect(share?.audio !== null).toBe(shared);
  });

  it('stops once, however often stop is called: the shell capture, both tracks and the sound', async () => {
    const { shell, video, audio, made, start } = setUp();
    const share = (await start())!;
    share.stop();
    share.stop();
    await settle();
    expect(shell.commands('stop_screen_capture')).toHaveLength(1);
    expect([video.stops, audio.stops, made.audioClosed]).toEqual([1, 1, 1]);
  });

  it('stops the shell capture when the video track ends from outside', async () => {
    const { shell, video, start } = setUp();
    await start();
    video.dispatchEvent(new Event('ended'));
    await settle();
    expect(shell.commands('stop_screen_capture')).toHaveLength(1);
  });

  it('passes a refused capture on, and leaves no track or sound running', async () => {
    const { video, made, start } = setUp({ startFails: true });
    await expect(start()).rejects.toBe('window not found');
    expect([video.stops, made.audioClosed]).toEqual([1, 1]);
  });
});
