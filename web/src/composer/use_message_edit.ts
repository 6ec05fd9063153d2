/** Saving an edited message: the new content as a replacement of the original, mentioning
 * only who the edit newly mentions. A refused edit opens the editor again with the typed text. */
import { useSetAtom } from 'jotai';
import { useCallback, useRef } from 'react';
import { useTranslation } from 'react-i18next';

import { errorText, useToast } from '../feedback';
import type { HalvorClient } from '../rpc';
import type { ComposerDocument } from './document';
import { editStateAtom, type EditState } from './edit_state';
import { applyMarkdownShortcuts } from './markdown_shortcuts';
import { serializeMarkdown } from './markdown_serialiser';
import { buildMessageContent, type MessageContent } from './message_content';
import { timelineFor } from './timeline_access';
import type { EventEntry } from './timeline_entries';
import { waitForEventId } from './wait_for_event_id';

/** The body of an `m.replace` event for the edit. */
export function editEventContent(
  state: Pick<EditState, 'msgtype' | 'mentionedUserIds' | 'roomMentioned'>,
  targetId: string,
  built: MessageContent,
) {
  const newContent: Record<string, unknown> = { ...built.content, msgtype: state.msgtype };
  const mentions: Record<string, unknown> = {};
  const newUsers = built.mentionedUserIds.filter((userId) => !state.mentionedUserIds.includes(userId));
  if (newUsers.length > 0) mentions.user_ids = newUsers;
  if (built.roomMentioned && !state.roomMentioned) mentions.room = true;
  const content: Record<string, unknown> = {
    msgtype: state.msgtype,
    body: `* ${built.body}`,
    'm.new_content': newContent,
    'm.relates_to': { rel_type: 'm.replace', event_id: targetId },
    'm.mentions': mentions,
  };
  if (built.formattedBody !== null) {
    content.format = 'org.matrix.custom.html';
    content.formatted_body = built.formattedBody;
  }
  return content;
}

export function useMessageEdit(
  client: HalvorClient,
  ownUserId: string,
  markdown: boolean,
  entries: () => readonly EventEntry[],
) {
  const { t } = useTranslation();
  const toast = useToast();
  const setEdit = useSetAtom(editStateAtom);
  const saving = useRef(false);

  return useCallback(
    async (state: EditState, document: ComposerDocument) => {
      if (saving.current) return;
      const typed = serializeMarkdown(document).trim();
      setEdit(null);
      if (typed === '' || typed === state.body.trim()) return;
      saving.current = true;
      try {
        let target = state.eventId;
        if (target.startsWith('txn:')) {
          const outcome = await waitForEventId(state.itemId, entries);
          if ('failure' in outcome) throw new Error(t(`composer.echoWait.${outcome.failure}`));
          target = outcome.eventId;
        }
        const built = buildMessageContent(markdown ? applyMarkdownShortcuts(document) : document, ownUserId, false, markdown);
        const timeline = await timelineFor(client, state.roomId, state.threadId);
        await timeline.sendEvent('m.room.message', editEventContent(state, target, built));
      } catch (error) {
        toast.error(t('timeline.editFailed', { error: errorText(error) }));
        setEdit((current) => current ?? { ...state, draft: typed });
      } finally {
        saving.current = false;
      }
    },
    [client, ownUserId, markdown, entries, setEdit, t, toast],
  );
}
