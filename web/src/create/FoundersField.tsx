/** The founders of a new room: the user (fixed) and whoever else is added, each holding the
 * room for good. Shown only when the server offers a room version that has founders. */
import { useState } from 'react';
import { useTranslation } from 'react-i18next';

import { useOwnUserId } from '../hooks/use_client';
import { Avatar } from '../kit/Avatar';
import { IconButton } from '../kit/IconButton';
import { IconX } from '../kit/icons';
import { withFounder } from './founders';
import { UserAutocomplete } from './UserAutocomplete';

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
      <div className="hv-field-label">{t('create.founders.label')}</div>
      <ul className="hv-founders-list">
        {[ownUserId, ...founders].map((userId) => (
          <li key={userId} className="hv-founder-row">
            <Avatar name={userId} size="xs" />
            <span className="hv-founder-id">{userId}</span>
            {userId === ownUserId ? (
              <span className="hv-founder-you">{t('create.founders.you')}</span>
            ) : (
              <IconButton
                label={t('create.founders.remove', { id: userId })}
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
      <UserAutocomplete
        label={t('create.founders.add')}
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
      <p className="hv-field-helper">{t('create.founders.helper')}</p>
    </div>
  );
}
