/** The founders of a new room: the user (fixed) and whoever else is added, each holding the
 * room for good. Shown only when the server offers a room version that has founders. */
import { useState } from 'react';
import { useTranslation } from 'react-i18next';

import { useOwnUserId } from '../hooks/use_client';
import { Avatar } from '../kit/Avatar';
import { IconButton } from '../kit/IconButton';
import { IconX } from '../kit/icons';
import { withFounder } from './founders';
import { InviteAutocompleteDropdown } from './InviteAutocompleteDropdown';

export interface FoundersFieldProps {
  founders: string[];
  onChange(founders: string[]): void;
  disabled?: boolean;
}

export function FoundersField({ founders, onChange, disabled }: FoundersFieldProps) {
  const { t } = useTranslation();
  const ownUserId = useOwnUserId();
  const [typed, setTyped] = useState('');
  const add = (userId: string) => {
    onChange(withFounder(founders, userId, ownUserId));
    setTyped('');
  };
  return (
    <div className="hv-founders">
      <div className="hv-field-label">{t('room.create.founders')}</div>
      <ul className="hv-founders-list">
        {[ownUserId, ...founders].map((userId) => (
          <li key={userId} className="hv-founder-row">
            <Avatar userId={userId} name={userId} size="xs" />
            <span className="hv-founder-id">{userId}</span>
            {userId === ownUserId ? (
              <span className="hv-founder-you">{t('room.create.foundersYou')}</span>
            ) : (
              <IconButton
                label={t('room.create.foundersRemove', { id: userId })}
                size="xs"
                disabled={disabled}
                onClick={() => onChange(founders.filter((id) => id !== userId))}
              >
                <IconX size={14} aria-hidden="true" />
              </IconButton>
            )}
          </li>
        ))}
      </ul>
      <InviteAutocompleteDropdown
        label={t('room.create.foundersAdd')}
        placeholder="@name:server"
        value={typed}
        onChange={setTyped}
        onPick={(entry) => add(entry.userId)}
        onSubmit={add}
        exclude={new Set(founders)}
        listOnFocusOnly
        actionLabel="Enter"
        disabled={disabled}
      />
      <p className="hv-field-helper">{t('room.create.foundersNote')}</p>
    </div>
  );
}
