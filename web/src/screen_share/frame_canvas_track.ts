import type { ShellChannel } from '../shell';
import { FramePainter } from './frame_painter';

/** The size of the canvas before the first picture arrives. */
const FIRST_SIZE = { width: 1280, height: 720 };
/** Frames a second of the canvas's video track. */
const TRACK_RATE = 30;

/** A video track showing the JPEG pictures that arrive on the channel. The canvas follows the
 * size of each picture, so a window that changes size keeps its proportions. */
export function frameCanvasTrack(frames: ShellChannel<Uint8Array>): MediaStreamTrack {
  const canvas = document.createElement('canvas');
  canvas.width = FIRST_SIZE.width;
  canvas.height = FIRST_SIZE.height;
  const context = canvas.getContext('2d');
  if (!context) throw new Error('the page cannot draw on a canvas');
  const painter = new FramePainter({
    get width() {
      return canvas.width;
    },
    set width(value) {
      canvas.width = value;
    },
    get height() {
      return canvas.height;
    },
    set height(value) {
      canvas.height = value;
    },
    draw: (picture) => context.drawImage(picture, 0, 0),
  });
  frames.onmessage = (jpeg) => {
    if (jpeg instanceof Uint8Array) painter.paint(jpeg);
  };
  const [track] = canvas.captureStream(TRACK_RATE).getVideoTracks();
  return track;
}
