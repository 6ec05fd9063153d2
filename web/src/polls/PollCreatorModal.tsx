/** Writing a poll (or editing an own open one): the question, two to twenty options, and
 * whether results show before the poll ends. */
import { useState } from 'react';
import { useTranslation } from 'react-i18next';

import { errorText, useToast } from '../feedback';
import { Button, Dialog, IconButton, Input } from '../kit';
import { IconPlus, IconX } from '../kit/icons';
import {
  isPollSendable,
  newAnswerId,
  POLL_ANSWERS_MAX,
  POLL_ANSWERS_MIN,
  POLL_TEXT_MAX,
  type PollDraft,
  type PollKind,
} from './poll_draft';
import './polls.css';

export interface PollCreatorModalProps {
  draft: PollDraft;
  editing: boolean;
  onChange(draft: PollDraft): void;
  /** Sends the draft; a failure keeps the dialog open. */
  onSend(draft: PollDraft): Promise<void>;
  onClose(): void;
}

export function PollCreatorModal({ draft, editing, onChange, onSend, onClose }: PollCreatorModalProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const [sending, setSending] = useState(false);
  const setAnswer = (id: string, text: string) =>
    onChange({ ...draft, answers: draft.answers.map((answer) => (answer.id === id ? { ...answer, text } : answer)) });
  const send = async () => {
    if (!isPollSendable(draft) || sending) return;
    setSending(true);
    try {
      await onSend(draft);
    } catch (error) {
      toast.error(t(editing ? 'timeline.editFailed' : 'composer.poll.sendFailed', { error: errorText(error) }));
    } finally {
      setSending(false);
    }
  };
  const kinds: { kind: PollKind; label: string; description: string }[] = [
    { kind: 'disclosed', label: t('composer.poll.kindDisclosed'), description: t('composer.poll.kindDisclosedDesc') },
    { kind: 'undisclosed', label: t('composer.poll.kindUndisclosed'), description: t('composer.poll.kindUndisclosedDesc') },
  ];
  return (
    <Dialog
      open
      onClose={sending ? undefined : onClose}
      title={editing ? t('composer.poll.editTitle') : t('composer.poll.create')}
      size="md"
      footer={
        <>
          <Button variant="secondary" onClick={onClose} disabled={sending}>
            {t('common.cancel')}
          </Button>
          <Button onClick={() => void send()} disabled={!isPollSendable(draft)} loading={sending} keepLabelWhileLoading>
            {editing ? t('common.save') : t('composer.poll.send')}
          </Button>
        </>
      }
    >
      <div className="hv-poll-creator">
        <fieldset className="hv-poll-kinds">
          <legend className="hv-field-label">{t('composer.poll.kindLabel')}</legend>
          {kinds.map((option) => (
            <label key={option.kind} className="hv-poll-kind">
              <input type="radio" name="poll-kind" checked={draft.kind === option.kind} onChange={() => onChange({ ...draft, kind: option.kind })} />
              <span>
                <span className="hv-poll-kind-label">{option.label}</span>
                <span className="hv-poll-kind-description">{option.description}</span>
              </span>
            </label>
          ))}
        </fieldset>
        <Input
          label={t('composer.poll.questionLabel')}
          placeholder={t('composer.poll.questionPlaceholder')}
          value={draft.question}
          maxLength={POLL_TEXT_MAX}
          data-autofocus=""
          onChange={(event) => onChange({ ...draft, question: event.target.value })}
        />
        <div className="hv-poll-options">
          <span className="hv-field-label">{t('composer.poll.optionsLabel')}</span>
          {draft.answers.map((answer, index) => (
            <div key={answer.id} className="hv-poll-option-row">
              <Input
                aria-label={t('composer.poll.optionPlaceholder', { n: index + 1 })}
                placeholder={t('composer.poll.optionPlaceholder', { n: index + 1 })}
                value={answer.text}
                maxLength={POLL_TEXT_MAX}
                onChange={(event) => setAnswer(answer.id, event.target.value)}
              />
              <IconButton
                size="sm"
                label={t('composer.poll.removeOption')}
                disabled={draft.answers.length <= POLL_ANSWERS_MIN}
                onClick={() => onChange({ ...draft, answers: draft.answers.filter((other) => other.id !== answer.id) })}
              >
                <IconX size={16} />
              </IconButton>
            </div>
          ))}
          <Button
            variant="ghost"
            size="sm"
            disabled={draft.answers.length >= POLL_ANSWERS_MAX}
            onClick={() => onChange({ ...draft, answers: [...draft.answers, { id: newAnswerId(), text: '' }] })}
          >
            <IconPlus size={16} aria-hidden="true" /> {t('composer.poll.addOption')}
          </Button>
        </div>
      </div>
    </Dialog>
  );
}
