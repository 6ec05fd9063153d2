/** A poll in the conversation: its question, its options (radios while it is open), and the
 * results once they may be seen. */
import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { IconChartBar, IconCheck } from '../kit/icons';
import type { PollView } from '../timeline/entry_types';
import { POLL_ANSWERS_MAX, votePercent } from './poll_draft';
import './polls.css';

export interface PollViewerProps {
  poll: PollView | null;
  /** Votes for one answer; absent while the poll's event is not sent. */
  onVote?(answerId: string): Promise<void>;
}

export function PollViewer({ poll, onVote }: PollViewerProps) {
  const { t } = useTranslation();
  const voting = useRef(false);
  const [, setBusy] = useState(false);
  if (!poll) return <p className="hv-body-placeholder">{t('timeline.poll.loading')}</p>;
  const answers = poll.answers.slice(0, POLL_ANSWERS_MAX);
  const canVote = !poll.ended && !!onVote;
  const showResults = !poll.undisclosed || poll.ended;
  const vote = async (answerId: string) => {
    if (!canVote || voting.current) return;
    voting.current = true;
    setBusy(true);
    try {
      await onVote!(answerId);
    } catch {
      // A vote that did not go through leaves the poll as it was; the person may try again.
    } finally {
      voting.current = false;
      setBusy(false);
    }
  };
  const votesText = (count: number) => t(count === 1 ? 'timeline.poll.vote_one' : 'timeline.poll.vote_other', { count });
  return (
    <div className="hv-poll" data-testid="poll" data-ended={poll.ended ? '' : undefined}>
      <div className="hv-poll-question">
        <IconChartBar size={18} aria-hidden="true" />
        <strong>{poll.question || t('composer.poll.create')}</strong>
      </div>
      {answers.length === 0 ? (
        <p className="hv-body-placeholder">{t('timeline.poll.noOptions')}</p>
      ) : (
        <div className="hv-poll-answers" role={canVote ? 'radiogroup' : 'list'} aria-label={poll.question}>
          {answers.map((answer) => {
            const mine = poll.myVotes.includes(answer.id);
            const percent = votePercent(answer.votes, poll.totalVotes);
            return (
              <div
                key={answer.id}
                className={mine ? 'hv-poll-answer hv-poll-answer-mine' : 'hv-poll-answer'}
                role={canVote ? 'radio' : 'listitem'}
                aria-checked={canVote ? mine : undefined}
                tabIndex={canVote ? 0 : undefined}
                data-testid="poll-answer"
                onClick={() => void vote(answer.id)}
                onKeyDown={(event) => {
                  if (event.key === 'Enter' || event.key === ' ') {
                    event.preventDefault();
                    void vote(answer.id);
                  }
                }}
              >
                <div className="hv-poll-answer-row">
                  <span className="hv-poll-radio" aria-hidden="true">
                    {mine && <IconCheck size={12} />}
                  </span>
                  <span className="hv-poll-answer-text">{answer.text}</span>
                  {showResults && (
                    <span className="hv-poll-answer-votes">
                      {votesText(answer.votes)} | {percent}%
                    </span>
                  )}
                </div>
                {showResults && (
                  <div className="hv-poll-bar" aria-hidden="true">
                    {poll.totalVotes > 0 && <div className="hv-poll-bar-fill" style={{ width: `${percent}%` }} />}
                  </div>
                )}
              </div>
            );
          })}
        </div>
      )}
      <p className="hv-poll-footer" data-testid="poll-footer">
        {votesText(poll.totalVotes)}
        {poll.undisclosed && !poll.ended && ` | ${t('timeline.poll.resultsHidden')}`}
        {poll.ended && ` | ${t('timeline.poll.ended')}`}
      </p>
    </div>
  );
}
