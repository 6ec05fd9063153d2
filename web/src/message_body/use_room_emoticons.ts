/** The custom emoji for the message bodies drawn inside a room: shortcode → `mxc://` address
 * of every pack image usable there as an emoji. */
import { createContext } from 'react';

export { useCustomEmoji as useRoomEmoticons } from '../emoji/use_packs';

const NONE: ReadonlyMap<string, string> = new Map();

export const EmoticonsContext = createContext<ReadonlyMap<string, string>>(NONE);
