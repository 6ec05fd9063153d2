import { describe, expect, it } from 'vitest';

import { answersToSend, isPollSendable, newAnswerId, pollEditContent, type PollDraft } from './poll_draft';

const draft = (question: string, ...answers: string[]): PollDraft => ({
  question,
  answers: answers.map((text, index) => ({ id: `a${index}`, text })),
  kind: 'disclosed',
});

describe('poll drafts', () => {
  it.each([
    ['three answers, one blank', draft('Lunch?', ' Pizza ', '  ', 'Soup'), true, ['Pizza', 'Soup']],
    ['one answer that is not blank', draft('Lunch?', 'Pizza', ''), false, ['Pizza']],
    ['a blank question', draft('   ', 'Pizza', 'Soup'), false, ['Pizza', 'Soup']],
  ])('%s', (_name, poll, sendable, sent) => {
    expect(isPollSendable(poll)).toBe(sendable);
    expect(answersToSend(poll).map((answer) => answer.text)).toEqual(sent);
  });

  it('gives answers sixteen hexadecimal characters', () => {
    expect(newAnswerId()).toMatch(/^[0-9a-f]{16}$/);
  });

  it('replaces a sent poll with the edited question, kind and answers and a numbered fallback', () => {
    const edit = pollEditContent({ ...draft(' Lunch? ', 'Pizza', '', 'Soup'), kind: 'undisclosed' }, '$poll');
    const poll = {
      question: { 'm.text': 'Lunch?', 'org.matrix.msc1767.text': 'Lunch?', body: 'Lunch?', msgtype: 'm.text' },
      kind: 'org.matrix.msc3381.poll.undisclosed',
      max_selections: 1,
      answers: [
        { id: 'a0', 'm.text': 'Pizza', 'org.matrix.msc1767.text': 'Pizza', body: 'Pizza' },
        { id: 'a2', 'm.text': 'Soup', 'org.matrix.msc1767.text': 'Soup', body: 'Soup' },
      ],
    };
    const fallback = 'Lunch?\n1. Pizza\n2. Soup';
    expect(edit).toEqual({
      'm.new_content': { 'org.matrix.msc3381.poll.start': poll, 'm.poll.start': poll, 'org.matrix.msc1767.text': fallback, body: fallback, msgtype: 'm.text' },
      'm.relates_to': { rel_type: 'm.replace', event_id: '$poll' },
      body: `* ${fallback}`,
      msgtype: 'm.text',
    });
  });
});
