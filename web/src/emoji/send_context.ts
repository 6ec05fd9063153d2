/** What a picker needs to send into the composer's conversation. */
import type { HalvorClient } from '../rpc';

export interface SendContext {
  client: HalvorClient;
  roomId: string;
  threadId: string | null;
  ownUserId: string;
  encrypted: boolean;
  replyTo: { eventId: string; sender: string } | null;
  onClearReply(): void;
}
