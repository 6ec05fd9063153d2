/** The bridges a room declares in its state: which network and channel each one links the
 * room to, and the bot that carries the messages. */
import { webAddress } from './web_address';

/** The standard type and the unstable one that bridges still send, read in this order. */
export const BRIDGE_EVENT_TYPES = ['m.bridge', 'uk.half-shot.bridge'] as const;

export interface BridgeSide {
  id: string;
  displayName: string | null;
  avatarUrl: string | null;
  externalUrl: string | null;
}

export interface Bridge {
  stateKey: string;
  bot: string;
  creator: string | null;
  protocol: BridgeSide;
  network: BridgeSide | null;
  channel: BridgeSide;
}

type Json = Record<string, unknown>;

const isObject = (value: unknown): value is Json => !!value && typeof value === 'object' && !Array.isArray(value);

/** Only content addresses may load as pictures, and only web pages may be linked. */
function side(value: unknown): BridgeSide | null {
  if (!isObject(value)) return null;
  const { id, displayname, avatar_url: avatar, external_url: external } = value;
  if (typeof id !== 'string' && !(typeof id === 'number' && Number.isFinite(id))) return null;
  return {
    id: String(id),
    displayName: typeof displayname === 'string' && displayname !== '' ? displayname : null,
    avatarUrl: typeof avatar === 'string' && avatar.startsWith('mxc://') ? avatar : null,
    externalUrl: typeof external === 'string' && webAddress(external) !== null ? external : null,
  };
}

/** One bridge from a state event's content, or null when it lacks its bot, protocol or channel. */
export function parseBridge(stateKey: string, content: unknown): Bridge | null {
  if (!isObject(content) || typeof content.bridgebot !== 'string' || content.bridgebot === '') return null;
  const protocol = side(content.protocol);
  const channel = side(content.channel);
  if (!protocol || !channel) return null;
  return {
    stateKey,
    bot: content.bridgebot,
    creator: typeof content.creator === 'string' && content.creator !== '' ? content.creator : null,
    protocol,
    network: side(content.network),
    channel,
  };
}

/** The bridges of the [state key, content] lists of each type (in `BRIDGE_EVENT_TYPES` order),
 * one per state key, the earlier type winning. */
export function bridgesOf(lists: readonly (readonly unknown[])[]): Bridge[] {
  const seen = new Set<string>();
  const bridges: Bridge[] = [];
  for (const list of lists) {
    for (const pair of list) {
      if (!Array.isArray(pair) || typeof pair[0] !== 'string' || seen.has(pair[0])) continue;
      const bridge = parseBridge(pair[0], pair[1]);
      if (!bridge) continue;
      seen.add(pair[0]);
      bridges.push(bridge);
    }
  }
  return bridges;
}
