/** A poll being written or edited, and the content of an edit of one already sent. */

export const POLL_TEXT_MAX = 340;
export const POLL_ANSWERS_MIN = 2;
export const POLL_ANSWERS_MAX = 20;

export type PollKind = 'disclosed' | 'undisclosed';

export interface PollDraft {
  question: string;
  answers: { id: string; text: string }[];
  kind: PollKind;
}

/** Sixteen hexadecimal characters, fresh for every answer. */
export function newAnswerId(): string {
  return crypto.randomUUID().replaceAll('-', '').slice(0, 16);
}

export function emptyPollDraft(): PollDraft {
  return { question: '', answers: [{ id: newAnswerId(), text: '' }, { id: newAnswerId(), text: '' }], kind: 'disclosed' };
}

/** The answers that are sent: trimmed, blank ones left out. */
export function answersToSend(draft: PollDraft): { id: string; text: string }[] {
  return draft.answers.map((answer) => ({ id: answer.id, text: answer.text.trim() })).filter((answer) => answer.text !== '');
}

export function isPollSendable(draft: PollDraft): boolean {
  return draft.question.trim() !== '' && answersToSend(draft).length >= POLL_ANSWERS_MIN;
}

const POLL_START = 'org.matrix.msc3381.poll.start';
const KIND_TYPES: Record<PollKind, string> = {
  disclosed: 'org.matrix.msc3381.poll.disclosed',
  undisclosed: 'org.matrix.msc3381.poll.undisclosed',
};

const textBlock = (text: string) => ({ 'm.text': text, 'org.matrix.msc1767.text': text, body: text });

/** The event that replaces a sent poll by the draft (sent as `org.matrix.msc3381.poll.start`). */
export function pollEditContent(draft: PollDraft, eventId: string): Record<string, unknown> {
  const question = draft.question.trim();
  const answers = answersToSend(draft);
  const poll = {
    question: { ...textBlock(question), msgtype: 'm.text' },
    kind: KIND_TYPES[draft.kind],
    max_selections: 1,
    answers: answers.map((answer) => ({ id: answer.id, ...textBlock(answer.text) })),
  };
  const fallback = [question, ...answers.map((answer, index) => `${index + 1}. ${answer.text}`)].join('\n');
  return {
    'm.new_content': {
      [POLL_START]: poll,
      'm.poll.start': poll,
      'org.matrix.msc1767.text': fallback,
      body: fallback,
      msgtype: 'm.text',
    },
    'm.relates_to': { rel_type: 'm.replace', event_id: eventId },
    body: `* ${fallback}`,
    msgtype: 'm.text',
  };
}

export const POLL_START_TYPE = POLL_START;

/** A bar's share of the votes, in whole percent; 0 while nobody has voted. */
export function votePercent(votes: number, total: number): number {
  return total > 0 ? Math.round((votes / total) * 100) : 0;
}
