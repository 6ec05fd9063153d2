/** Sending from a composer: a slash command or a message, one at a time. The typed document is
 * cleared at once and put back when the send is refused, so nothing typed is lost. */
import { useCallback, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';

import { useCallActions } from '../calls/call_context';
import { errorText, useConfirm, useToast } from '../feedback';
import type { HalvorClient } from '../rpc';
import { emptyDocument, isDocumentEmpty, type ComposerDocument } from './document';
import { applyMarkdownShortcuts } from './markdown_shortcuts';
import { serializeMarkdown } from './markdown_serialiser';
import { buildMessageContent, mentionsInput } from './message_content';
import type { MentionToken } from './parse_markdown';
import { runCommand } from './run_command';
import { parseSlashCommand } from './slash_commands';
import { openedTimelineFor, timelineFor } from './timeline_access';
import type { OutgoingMessage } from '../attachments/send_queue';

export interface ReplyTarget {
  eventId: string;
  sender: string;
  senderName: string;
  text: string;
}

export interface DocumentHolder {
  document(): ComposerDocument;
  setDocument(document: ComposerDocument): void;
}

/** The files waiting in the composer's tray, sent with (or after) its text. */
export interface PendingAttachments {
  count(): number;
  /** The message that a refused send shows, or null when the files may go. */
  refusal(): string | null;
  send(message: OutgoingMessage | null, replyTo: { eventId: string; sender: string } | null): void;
}

export interface SendOptions {
  client: HalvorClient;
  roomId: string;
  roomName: string;
  threadId: string | null;
  ownUserId: string;
  members: readonly MentionToken[];
  markdown: boolean;
  replyTo: ReplyTarget | null;
  onClearReply(): void;
  onSent?(): void;
  beforeSend(): void;
  attachments?: PendingAttachments;
}

/** Puts a refused document back, ahead of anything typed since. */
function restore(holder: DocumentHolder, refused: ComposerDocument) {
  const now = holder.document();
  holder.setDocument(isDocumentEmpty(now) ? refused : [...refused, ...now]);
}

export function useComposerSend(holder: () => DocumentHolder | null, options: SendOptions) {
  const { t } = useTranslation();
  const toast = useToast();
  const confirm = useConfirm();
  const navigate = useNavigate();
  const calls = useCallActions();
  const sending = useRef(false);
  const latest = useRef(options);
  latest.current = options;

  return useCallback(async () => {
    const editor = holder();
    if (!editor || sending.current) return;
    const document = editor.document();
    const markdown = serializeMarkdown(document).trim();
    const current = latest.current;
    const files = current.attachments;
    const pending = files?.count() ?? 0;
    if (markdown === '' && pending === 0) return;
    if (pending > 0) {
      const refusal = files!.refusal();
      if (refusal) {
        toast.error(refusal);
        return;
      }
    }
    const command = markdown === '' ? null : parseSlashCommand(markdown);
    sending.current = true;
    const refused = structuredClone(document);
    editor.setDocument(emptyDocument());
    current.beforeSend();
    const reply = current.replyTo ? { eventId: current.replyTo.eventId, sender: current.replyTo.sender } : null;
    try {
      if (markdown === '') {
        files!.send(null, reply);
      } else if (command) {
        const timeline = await timelineFor(current.client, current.roomId, current.threadId);
        await runCommand(command, {
          client: current.client,
          timeline,
          roomId: current.roomId,
          roomName: current.roomName,
          ownUserId: current.ownUserId,
          members: current.members,
          markdown: current.markdown,
          replyTo: reply,
          t,
          success: (message) => toast.success(message),
          confirm: (request) => confirm(request),
          navigate: (path) => void navigate(path),
          calls,
        });
        if (pending > 0) files!.send(null, null);
      } else {
        const shaped = current.markdown ? applyMarkdownShortcuts(document) : document;
        const message = buildMessageContent(shaped, current.ownUserId, !!reply, current.markdown);
        if (pending > 0) {
          // The files' queue sends the text as a caption or ahead of them.
          const { body, formattedBody: html, mentionedUserIds, roomMentioned } = message;
          files!.send({ body, html, mentionedUserIds, roomMentioned }, reply);
        } else {
          // An opened timeline takes the message at once, before the cleared composer is drawn:
          // its echo comes back sooner.
          const timeline =
            openedTimelineFor(current.client, current.roomId, current.threadId) ??
            (await timelineFor(current.client, current.roomId, current.threadId));
          await timeline.sendMessage(
            'text',
            message.body,
            message.formattedBody,
            reply?.eventId ?? null,
            mentionsInput(message, reply?.sender ?? null, current.ownUserId),
          );
        }
      }
      if (reply) current.onClearReply();
      current.onSent?.();
    } catch (error) {
      toast.error(command ? errorText(error) : t('timeline.sendFailed', { error: errorText(error) }));
      restore(editor, refused);
    } finally {
      sending.current = false;
    }
  }, [holder, t, toast, confirm, navigate, calls]);
}
