/** Running a slash command. A failure is thrown as an Error whose message is shown verbatim. */
import type { TFunction } from 'i18next';

import type { CallActions } from '../calls/call_context';
import type { HalvorClient, RoomTimeline } from '../rpc';
import type { RoomDetails } from '../hooks/live_values';
import { applyMarkdownShortcuts } from './markdown_shortcuts';
import { buildMessageContent, mentionsInput } from './message_content';
import { parseMarkdownToDocument, type MentionToken } from './parse_markdown';
import {
  parseSpoiler,
  resolveUserArgument,
  splitUserAndReason,
  spoilerHtml,
  type ParsedCommand,
} from './slash_commands';
import { viaFor } from '../links/permalink';

export interface CommandContext {
  client: HalvorClient;
  timeline: RoomTimeline;
  roomId: string;
  roomName: string;
  ownUserId: string;
  members: readonly MentionToken[];
  markdown: boolean;
  replyTo: { eventId: string; sender: string } | null;
  t: TFunction;
  success(message: string): void;
  confirm(options: { title: string; message: string; danger: boolean }): Promise<boolean>;
  navigate(path: string): void;
  /** The call operations, or null where this window cannot hold calls. */
  calls: CallActions | null;
}

type Kind = 'text' | 'notice' | 'emote';

/** Sends the argument as a message: Markdown when asked, mentions found among the members. */
async function sendBuilt(
  context: CommandContext,
  kind: Kind,
  text: string,
  formatting: boolean,
  wrap?: (html: string) => string,
) {
  const parsed = parseMarkdownToDocument(text, context.members, formatting);
  const document = formatting ? applyMarkdownShortcuts(parsed) : parsed;
  const message = buildMessageContent(document, context.ownUserId, !!context.replyTo || !!wrap, formatting);
  const html = message.formattedBody === null ? null : wrap ? wrap(message.formattedBody) : message.formattedBody;
  await context.timeline.sendMessage(
    kind,
    message.body,
    html,
    context.replyTo?.eventId ?? null,
    mentionsInput(message, context.replyTo?.sender ?? null, context.ownUserId),
  );
}

function callsOf(context: CommandContext): CallActions {
  if (!context.calls) throw new Error(context.t('timeline.commands.callUnavailable'));
  return context.calls;
}

/** The room a call command names (an id, or an alias resolved), else the current room. */
async function callRoom(context: CommandContext, args: string): Promise<string> {
  if (args === '') return context.roomId;
  if (args.startsWith('!')) return args;
  const resolved = await context.client
    .resolveAlias<{ roomId: string }>(args)
    .catch(() => null);
  if (!resolved?.roomId) throw new Error(context.t('timeline.commands.roomNotFound', { room: args }));
  return resolved.roomId;
}

export async function runCommand({ spec, args }: ParsedCommand, context: CommandContext): Promise<void> {
  const { client, roomId, t } = context;
  if (spec.requiresArgs && args === '') throw new Error(t('timeline.commands.usage', { usage: spec.usage }));
  const user = () => resolveUserArgument(splitUserAndReason(args).user, context.members);
  switch (spec.name) {
    case 'plain':
      return sendBuilt(context, 'text', args, false);
    case 'me':
      return sendBuilt(context, 'emote', args, context.markdown);
    case 'notice':
      return sendBuilt(context, 'notice', args, context.markdown);
    case 'spoiler': {
      const { reason, message } = parseSpoiler(args);
      return sendBuilt(context, 'text', message, context.markdown, (html) => spoilerHtml(html, reason));
    }
    case 'join': {
      if (args === 'voice' || args.startsWith('voice ')) {
        const calls = callsOf(context);
        return calls.joinVoice(await callRoom(context, args.slice('voice'.length).trim()));
      }
      await client.join(args, viaFor(args, context.ownUserId.slice(context.ownUserId.indexOf(':') + 1)));
      context.success(t('timeline.commands.join.joined', { alias: args }));
      return;
    }
    case 'join-voice': {
      const calls = callsOf(context);
      return calls.joinVoice(await callRoom(context, args));
    }
    case 'call': {
      if (context.calls?.inCall) throw new Error(t('voice.toastAlreadyInCall'));
      const calls = callsOf(context);
      return calls.placeCall(await callRoom(context, args));
    }
    case 'hangup':
      if (!context.calls?.inCall) throw new Error(t('timeline.commands.notInCall'));
      return context.calls.hangup();
    case 'part': {
      const ok = await context.confirm({
        title: t('room.leaveRoom'),
        message: t('room.leaveRoomConfirm', { name: context.roomName }),
        danger: true,
      });
      if (!ok) return;
      await client.leave(roomId);
      context.success(t('timeline.commands.left', { name: context.roomName }));
      context.navigate('/');
      return;
    }
    case 'kick':
    case 'ban': {
      const { reason } = splitUserAndReason(args);
      await (spec.name === 'kick' ? client.kick(roomId, user(), reason) : client.ban(roomId, user(), reason));
      return;
    }
    case 'unban':
      await client.unban(roomId, user(), null);
      return;
    case 'invite':
      await client.invite(roomId, user());
      return;
    case 'topic':
    case 'roomname': {
      const details = await client.roomDetails<RoomDetails>(roomId);
      const topic = spec.name === 'topic';
      if (!details.permissions?.[topic ? 'changeTopic' : 'changeName']) {
        throw new Error(t(topic ? 'timeline.commands.noTopicPermission' : 'timeline.commands.noNamePermission'));
      }
      await (topic ? client.setRoomTopic(roomId, args) : client.setRoomName(roomId, args));
      return;
    }
    case 'nick':
      await client.setDisplayName(args);
      return;
  }
}
