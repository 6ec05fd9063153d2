/** The editor of a message being edited: its text as a document, Enter saves, Escape closes,
 * and the arrows move to the previous or next own message. */
import { useSetAtom } from 'jotai';
import { Suspense, useMemo, useRef, type RefObject } from 'react';
import { useTranslation } from 'react-i18next';

import { useClient, useOwnUserId } from '../hooks/use_client';
import { Button } from '../kit/Button';
import type { MentionMember } from './autocomplete';
import { ComposerEditor } from './lazy_editor';
import type { ComposerEditorHandle } from './editor/ComposerEditor';
import { editStateAtom, editStateOf, type EditState } from './edit_state';
import { mentionTokensOfMessage } from './edit_mentions';
import { parseMarkdownToDocument } from './parse_markdown';
import { isEditableEntry, type EventEntry } from './timeline_entries';
import { useMessageEdit } from './use_message_edit';

export interface EditPanelProps {
  state: EditState;
  entries(): readonly EventEntry[];
  members: readonly MentionMember[];
  markdown: boolean;
  emojiUseCounts: Readonly<Record<string, number>>;
  onEmojiUsed(emoji: string): void;
  /** Called when editing ends by moving past the newest message. */
  onLeave(): void;
  /** Where the composer reaches this editor, for emoji picked while it is open. */
  editorRef?: RefObject<ComposerEditorHandle | null>;
}

export function EditPanel({ state, entries, members, markdown, emojiUseCounts, onEmojiUsed, onLeave, editorRef: sharedRef }: EditPanelProps) {
  const { t } = useTranslation();
  const client = useClient();
  const ownUserId = useOwnUserId();
  const setEdit = useSetAtom(editStateAtom);
  const ownRef = useRef<ComposerEditorHandle>(null);
  const editorRef = sharedRef ?? ownRef;
  const save = useMessageEdit(client, ownUserId, markdown, entries);
  const initial = useMemo(() => {
    const tokens = [...mentionTokensOfMessage(state.html, state.mentionedUserIds, members), ...members];
    return parseMarkdownToDocument(state.draft ?? state.body, tokens, markdown);
  }, [state, members, markdown]);

  const neighbour = (step: -1 | 1) => {
    const own = entries().filter(isEditableEntry);
    const at = own.findIndex((entry) => entry.id === state.itemId);
    return at < 0 ? undefined : own[at + step];
  };
  const move = (step: -1 | 1) => {
    const next = neighbour(step);
    if (next) setEdit(editStateOf(next, state.roomId, state.threadId));
    else if (step === 1) {
      setEdit(null);
      onLeave();
    }
    return !!next || step === 1;
  };
  const submit = () => {
    const editor = editorRef.current;
    if (editor) void save(state, editor.document());
  };

  return (
    <div className="hv-composer-edit" data-testid="edit-composer">
      <div className="hv-composer-edit-head">
        <span className="hv-composer-edit-title">{t('composer.editing')}</span>
        <span className="hv-composer-edit-hint">{t('composer.editHint')}</span>
      </div>
      <div className="hv-composer-box hv-composer-box-edit">
        <Suspense fallback={<div className="hv-composer-input hv-composer-input-loading" />}>
          <ComposerEditor
            handle={editorRef}
            initialDocument={initial}
            label={t('timeline.editPlaceholder')}
            placeholder=""
            commandsAllowed={false}
            members={members}
            offerRoomMentions
            emojiUseCounts={emojiUseCounts}
            onEmojiUsed={onEmojiUsed}
            onChange={() => undefined}
            onSubmit={submit}
            onEscape={() => {
              setEdit(null);
              onLeave();
              return true;
            }}
            onArrowUp={(atStart) => atStart && move(-1)}
            onArrowDown={(atEnd) => atEnd && move(1)}
            testId="edit-composer-input"
            autoFocus
          />
        </Suspense>
      </div>
      <div className="hv-composer-edit-actions">
        <Button variant="ghost" size="sm" onClick={() => setEdit(null)}>
          {t('common.cancel')}
        </Button>
        <Button variant="primary" size="sm" onClick={submit}>
          {t('common.save')}
        </Button>
      </div>
    </div>
  );
}
