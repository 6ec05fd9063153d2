/** The shared user field of the invite, new-direct-message and founders dialogs: recent people
 * at once, the user directory after a pause in typing, arrow keys to move, Enter to take. */
import { useQuery } from '@tanstack/react-query';
import { useAtomValue } from 'jotai';
import { useEffect, useId, useMemo, useState, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { useOptionalClient, useOwnUserId } from '../hooks/use_client';
import { Avatar } from '../kit/Avatar';
import { classNames } from '../kit/class_names';
import { AUTOFOCUS_ATTRIBUTE } from '../kit/Dialog';
import { Input } from '../kit/Input';
import { Spinner } from '../kit/Spinner';
import { useAccountValue } from '../settings/local_value';
import { roomsAtom } from '../state/rooms';
import { RECENT_INVITES_KEY, type RecentInvitee } from './recent_invites';
import {
  filterCandidates,
  RECENT_SHOWN_EMPTY,
  RECENT_SHOWN_WHILE_TYPING,
  recentCandidates,
  type UserSuggestion,
} from './user_suggestions';

export const DIRECTORY_DELAY_MS = 300;
const DIRECTORY_FRESH_MS = 60_000;
const DIRECTORY_LIMIT = 5;

interface DirectoryUser {
  userId: string;
  displayName?: string | null;
  avatarUrl?: string | null;
}

export interface InviteAutocompleteDropdownProps {
  label: string;
  value: string;
  onChange(value: string): void;
  /** An entry was taken (clicked, or Enter on the highlighted one). */
  onPick(suggestion: UserSuggestion): void;
  /** Enter with nothing highlighted: the typed text. */
  onSubmit(typed: string): void;
  /** Users not to offer (already chosen). */
  exclude?: ReadonlySet<string>;
  /** The empty field shows the recent people only once it has the focus. */
  listOnFocusOnly?: boolean;
  autoFocus?: boolean;
  disabled?: boolean;
  placeholder?: string;
  /** What the person presses after choosing, named in the list's hint (the dialog's button). */
  actionLabel: string;
}

/** The typed text after the user paused typing for the delay. */
function useSettled(text: string, delay: number): string {
  const [settled, setSettled] = useState(text);
  useEffect(() => {
    const timer = window.setTimeout(() => setSettled(text), delay);
    return () => window.clearTimeout(timer);
  }, [text, delay]);
  return settled;
}

export function InviteAutocompleteDropdown({
  label,
  value,
  onChange,
  onPick,
  onSubmit,
  exclude,
  listOnFocusOnly,
  autoFocus,
  disabled,
  placeholder,
  actionLabel,
}: InviteAutocompleteDropdownProps) {
  const { t } = useTranslation();
  const client = useOptionalClient();
  const ownUserId = useOwnUserId();
  const rooms = useAtomValue(roomsAtom);
  const [recent] = useAccountValue<RecentInvitee[]>(RECENT_INVITES_KEY, [], ownUserId);
  const [focused, setFocused] = useState(false);
  const [closed, setClosed] = useState(false);
  const [highlight, setHighlight] = useState(-1);
  const listId = useId();

  const term = useSettled(value.trim().toLowerCase(), DIRECTORY_DELAY_MS);
  const directory = useQuery({
    queryKey: ['searchUsers', term],
    queryFn: () => client!.searchUsers<DirectoryUser[]>(term, DIRECTORY_LIMIT),
    enabled: !!client && term !== '',
    staleTime: DIRECTORY_FRESH_MS,
  });

  const typing = value.trim() !== '';
  const excluded = (userId: string) => userId === ownUserId || !!exclude?.has(userId);
  const candidates = useMemo(() => recentCandidates(recent, rooms, ownUserId), [recent, rooms, ownUserId]);
  const recentShown = filterCandidates(candidates, value)
    .filter((entry) => !excluded(entry.userId))
    .slice(0, typing ? RECENT_SHOWN_WHILE_TYPING : RECENT_SHOWN_EMPTY);
  const shownIds = new Set(recentShown.map((entry) => entry.userId));
  const directoryShown: UserSuggestion[] =
    typing && term !== ''
      ? (directory.data ?? [])
          .filter((user) => !excluded(user.userId) && !shownIds.has(user.userId))
          .map((user) => ({
            userId: user.userId,
            displayName: user.displayName ?? null,
            avatarMxc: user.avatarUrl ?? null,
            source: 'directory' as const,
          }))
      : [];
  const entries = [...recentShown, ...directoryShown];
  const searching = typing && (term !== value.trim().toLowerCase() || directory.isFetching);
  const open = !closed && !disabled && (typing || ((!listOnFocusOnly || focused) && recentShown.length > 0));

  useEffect(() => setHighlight(-1), [value]);

  const take = (entry: UserSuggestion) => {
    onPick(entry);
    setHighlight(-1);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'ArrowDown' && entries.length > 0) {
      event.preventDefault();
      setClosed(false);
      setHighlight((at) => (at + 1) % entries.length);
    } else if (event.key === 'ArrowUp' && entries.length > 0) {
      event.preventDefault();
      setHighlight((at) => (at <= 0 ? entries.length - 1 : at - 1));
    } else if (event.key === 'Enter') {
      event.preventDefault();
      if (open && highlight >= 0 && highlight < entries.length) take(entries[highlight]);
      else onSubmit(value);
    } else if (event.key === 'Escape' && open) {
      event.preventDefault();
      event.stopPropagation();
      setClosed(true);
    }
  };

  const row = (entry: UserSuggestion, index: number) => (
    <li
      key={`${entry.source}:${entry.userId}`}
      id={`${listId}-${index}`}
      role="option"
      aria-selected={index === highlight}
      className={classNames('hv-user-option', index === highlight && 'hv-user-option-active')}
      onMouseDown={(event) => event.preventDefault()}
      onMouseEnter={() => setHighlight(index)}
      onClick={() => take(entry)}
    >
      <Avatar userId={entry.userId} name={entry.displayName || entry.userId} mxcUrl={entry.avatarMxc} size="sm" />
      <span className="hv-user-option-text">
        <span className="hv-user-option-name">{entry.displayName || entry.userId}</span>
        <span className="hv-user-option-id">{entry.userId}</span>
      </span>
    </li>
  );

  return (
    <div className="hv-user-field">
      <Input
        label={label}
        value={value}
        placeholder={placeholder}
        disabled={disabled}
        role="combobox"
        aria-expanded={open}
        aria-controls={listId}
        aria-autocomplete="list"
        aria-activedescendant={highlight >= 0 ? `${listId}-${highlight}` : undefined}
        autoComplete="off"
        spellCheck={false}
        onChange={(event) => {
          setClosed(false);
          onChange(event.target.value);
        }}
        onFocus={() => setFocused(true)}
        onBlur={() => setFocused(false)}
        onKeyDown={onKeyDown}
        {...(autoFocus ? { [AUTOFOCUS_ATTRIBUTE]: true } : {})}
      />
      {open && (
        <div className="hv-user-list" id={listId} role="listbox">
          {recentShown.length > 0 && (
            <>
              <div className="hv-user-list-heading">{t('invite.recent')}</div>
              <ul>{recentShown.map((entry, index) => row(entry, index))}</ul>
            </>
          )}
          {typing && (
            <>
              <div className="hv-user-list-heading">
                {t('invite.directory')}
                {searching && <Spinner size={12} />}
              </div>
              {directoryShown.length > 0 ? (
                <ul>{directoryShown.map((entry, index) => row(entry, recentShown.length + index))}</ul>
              ) : (
                <div className="hv-user-list-empty">{searching ? t('common.searching') : t('invite.noResults')}</div>
              )}
            </>
          )}
          <div className="hv-user-list-hint">{t('invite.hint', { action: actionLabel })}</div>
        </div>
      )}
    </div>
  );
}
