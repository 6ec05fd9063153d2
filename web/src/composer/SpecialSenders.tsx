/** The dialogs behind the composer's "More options": a poll (new, or an edit of an own one)
 * and a shared location. */
import { useState } from 'react';

import { useClient } from '../hooks/use_client';
import { locationContent } from '../location/location_input';
import { LocationShareModal } from '../location/LocationShareModal';
import { emptyPollDraft, answersToSend, pollEditContent, POLL_START_TYPE, type PollDraft } from '../polls/poll_draft';
import { PollCreatorModal } from '../polls/PollCreatorModal';
import type { PollView } from '../timeline/entry_types';
import { timelineFor } from './timeline_access';
import type { EventEntry } from './timeline_entries';
import type { ReplyTarget } from './use_composer_send';

export type SpecialSender = { kind: 'poll'; editing: EventEntry | null } | { kind: 'location' } | { kind: 'voice' };

export interface SpecialSendersProps {
  open: SpecialSender | null;
  roomId: string;
  threadId: string | null;
  replyTo: ReplyTarget | null;
  entries(): readonly EventEntry[];
  onClearReply(): void;
  onClose(): void;
}

function draftOf(poll: PollView): PollDraft {
  return {
    question: poll.question,
    answers: poll.answers.map((answer) => ({ id: answer.id, text: answer.text })),
    kind: poll.undisclosed ? 'undisclosed' : 'disclosed',
  };
}

/** The relations of a message the page sends itself as a reply, in a thread or not. */
function replyRelation(replyTo: string, threadId: string | null): Record<string, unknown> {
  const inReplyTo = { event_id: replyTo };
  return threadId
    ? { rel_type: 'm.thread', event_id: threadId, is_falling_back: false, 'm.in_reply_to': inReplyTo }
    : { 'm.in_reply_to': inReplyTo };
}

export function SpecialSenders({ open, roomId, threadId, replyTo, onClearReply, onClose }: SpecialSendersProps) {
  const client = useClient();
  const [draft, setDraft] = useState<PollDraft>(emptyPollDraft);
  const [editDraft, setEditDraft] = useState<{ eventId: string; draft: PollDraft } | null>(null);
  const timeline = () => timelineFor(client, roomId, threadId);

  if (open?.kind === 'poll') {
    const editing = open.editing;
    const poll = editing?.content.type === 'poll' ? (editing.content.poll as PollView) : null;
    const editingId = editing?.eventId ?? null;
    const shown = editingId && poll ? (editDraft?.eventId === editingId ? editDraft.draft : draftOf(poll)) : draft;
    const close = () => {
      if (!editingId) setDraft(emptyPollDraft());
      setEditDraft(null);
      onClose();
    };
    return (
      <PollCreatorModal
        draft={shown}
        editing={!!editingId}
        onChange={(next) => (editingId ? setEditDraft({ eventId: editingId, draft: next }) : setDraft(next))}
        onSend={async (sent) => {
          const room = await timeline();
          if (editingId) {
            await room.sendEvent(POLL_START_TYPE, pollEditContent(sent, editingId));
          } else {
            await room.sendPoll(sent.question.trim(), answersToSend(sent).map((answer) => answer.text), 1, sent.kind === 'undisclosed');
          }
          close();
        }}
        onClose={close}
      />
    );
  }
  if (open?.kind === 'location') {
    return (
      <LocationShareModal
        onSend={async (geoUri, description) => {
          const room = await timeline();
          if (replyTo) {
            const content = { ...locationContent(geoUri, description, Date.now()), 'm.relates_to': replyRelation(replyTo.eventId, threadId) };
            await room.sendEvent('m.room.message', content);
            onClearReply();
          } else {
            await room.sendLocation(description ?? geoUri, geoUri, description);
          }
          onClose();
        }}
        onClose={onClose}
      />
    );
  }
  return null;
}
