/** Sending a GIF from the search service as a sticker: fetched, uploaded (encrypted in an
 * encrypted room), measured, and sent with the composer's reply and thread context. */
import { timelineFor } from '../composer/timeline_access';
import { isAnimated } from './animation';
import type { SendContext } from './send_context';
import { withStickerContext } from './sticker_content';
import { decodedSize } from './measure_image';

export async function sendGif(url: string, send: SendContext): Promise<void> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`the GIF could not be fetched (${response.status})`);
  const blob = await response.blob();
  const bytes = new Uint8Array(await blob.arrayBuffer());
  const mimetype = blob.type || 'image/gif';
  const animated = isAnimated(bytes);
  const size = await decodedSize(blob);
  const info = {
    mimetype,
    size: bytes.byteLength,
    ...(animated !== null ? { is_animated: animated } : {}),
    ...(size ?? {}),
  };
  const source = send.encrypted
    ? { file: await send.client.uploadEncryptedMedia(bytes) }
    : { url: await send.client.uploadMedia<string>(bytes, mimetype) };
  const content = withStickerContext({ body: 'GIF', ...source, info }, send);
  const timeline = await timelineFor(send.client, send.roomId, send.threadId);
  await timeline.sendEvent('m.sticker', content);
  send.onClearReply();
}
