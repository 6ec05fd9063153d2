/** A dialog that acts on one person, found by name or typed as a user id: the invite and the
 * new-direct-message dialogs. The field keeps the focus while the action runs. */
import { useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';

import { Button } from '../kit/Button';
import { Dialog } from '../kit/Dialog';
import { InviteAutocompleteDropdown } from './InviteAutocompleteDropdown';
import type { UserSuggestion } from './user_suggestions';

export interface UserPickDialogProps {
  title: ReactNode;
  actionLabel: string;
  /** Runs with the trimmed user id; answers whether the field should be emptied. */
  act(userId: string): Promise<boolean>;
  /** A picked suggestion acts at once; otherwise it fills the field. */
  actOnPick?: boolean;
  onClose(): void;
}

export function UserPickDialog({ title, actionLabel, act, actOnPick, onClose }: UserPickDialogProps) {
  const { t } = useTranslation();
  const [value, setValue] = useState('');
  const [busy, setBusy] = useState(false);

  const run = async (typed: string) => {
    const userId = typed.trim();
    if (userId === '' || busy) return;
    setBusy(true);
    try {
      if (await act(userId)) setValue('');
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog
      open
      onClose={onClose}
      title={title}
      size="md"
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            {t('common.cancel')}
          </Button>
          <Button loading={busy} disabled={value.trim() === ''} onClick={() => void run(value)}>
            {actionLabel}
          </Button>
        </>
      }
    >
      <InviteAutocompleteDropdown
        label={t('invite.userId')}
        placeholder="@name:server"
        value={value}
        onChange={setValue}
        onPick={(entry: UserSuggestion) => (actOnPick ? void run(entry.userId) : setValue(entry.userId))}
        onSubmit={(typed) => void run(typed)}
        actionLabel={actionLabel}
        autoFocus
      />
    </Dialog>
  );
}
