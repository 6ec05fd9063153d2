// The screen share test page: the desktop bridge and the source picker without the rest of the
// application, and window.screenShareTest for the end-to-end tests to start, watch and stop a
// share.
import '../src/theme/tokens.css';
import '../src/theme/base.css';
import '../src/kit/kit.css';

import { createRoot } from 'react-dom/client';

import { installDesktopBridge } from '../src/desktop/install_desktop_bridge';
import { setLanguage } from '../src/i18n/i18n';
import type { Language } from '../src/i18n/languages';
import { DesktopSourcePicker } from '../src/screen_share/DesktopSourcePicker';
import { shareStream, type NativeShare } from '../src/screen_share/start_screen_share';
import { shell } from '../src/shell';

installDesktopBridge(shell);
createRoot(document.getElementById('root')!).render(<DesktopSourcePicker />);

const video = document.getElementById('shared') as HTMLVideoElement;

/** The newest share started through the picker, and how its start ended. */
let outcome: { state: 'pending' | 'shared' | 'cancelled' | 'unsupported' | 'failed'; failure?: string } = {
  state: 'cancelled',
};
let share: NativeShare | null = null;

function start(): void {
  outcome = { state: 'pending' };
  window.desktopAPI!.startScreenShare().then(
    (started) => {
      if (started === undefined) outcome = { state: 'unsupported' };
      else if (started === null) outcome = { state: 'cancelled' };
      else {
        share = started;
        video.srcObject = shareStream(started);
        void video.play();
        outcome = { state: 'shared' };
      }
    },
    (error) => {
      outcome = { state: 'failed', failure: String(error) };
    },
  );
}

/** What the shared video shows: its size and the colour at its middle. */
function picture() {
  if (!share || video.videoWidth === 0) return null;
  const canvas = document.createElement('canvas');
  canvas.width = video.videoWidth;
  canvas.height = video.videoHeight;
  const context = canvas.getContext('2d')!;
  context.drawImage(video, 0, 0);
  const middle = context.getImageData(canvas.width >> 1, canvas.height >> 1, 1, 1).data;
  return {
    width: video.videoWidth,
    height: video.videoHeight,
    rgb: [...middle.slice(0, 3)],
    hasAudio: share.audio !== null,
    live: share.video.readyState === 'live',
  };
}

function stop(): void {
  share?.stop();
  video.srcObject = null;
}

const connected = shell.invoke('rpc_connect', { events: shell.channel<string>(() => {}) });

declare global {
  interface Window {
    screenShareTest: unknown;
  }
}

window.screenShareTest = {
  ready: () => connected.then(() => true),
  start,
  outcome: () => outcome,
  picture,
  stop,
  trackState: () => share?.video.readyState ?? null,
  setLanguage: (code: Language) => setLanguage(code),
};
