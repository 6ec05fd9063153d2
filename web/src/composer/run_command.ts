/** Running a slash command. A failure is thrown as an Error whose message is shown verbatim. */
import type { TFunction } from 'i18next';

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

function callsUnavailable(context: CommandContext): never {
  throw new Error(context.t('timeline.commands.callUnavailable'));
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
      // The voice forms need the call controller, which this window does not have yet.
      if (args === 'voice' || args.startsWith('voice ')) return callsUnavailable(context);
      await client.join(args, viaFor(args, context.ownUserId.slice(context.ownUserId.indexOf(':') + 1)));
      context.success(t('timeline.commands.join.joined', { alias: args }));
      return;
    }
    case 'join-voice':
    case 'call':
      return callsUnavailable(context);
    case 'hangup':
      throw new Error(t('timeline.commands.notInCall'));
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
