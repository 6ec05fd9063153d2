/** The account switcher: every signed-in account (the current one checked, each with its
 * avatar), adding an account, and signing the current one out. Shown at the foot of the settings
 * navigation and in the own profile card. */
import { useQueries, useQuery } from '@tanstack/react-query';
import { useAtomValue } from 'jotai';
import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';

import { useAccounts } from '../../accounts';
import { queryKeys } from '../../hooks/query_keys';
import { useOptionalClient, useOwnUserId } from '../../hooks/use_client';
import { Avatar } from '../../kit/Avatar';
import { useContextMenu } from '../../kit/ContextMenu';
import { IconCheck, IconLogout, IconSelector, IconUserPlus } from '../../kit/icons';
import { anchorOf, contextMenuAtom, type MenuItem } from '../../kit/menu_items';
import { ADD_ACCOUNT_CHOSEN } from '../../signin/add_account_route';
import { useRecoveryActions } from '../../recovery/use_recovery_actions';
import { localpart } from '../../state/room_records';
import './account.css';

interface Profile {
  displayName?: string | null;
  avatarUrl?: string | null;
}

export interface SwitcherAccount {
  userId: string;
  name: string;
  avatarUrl: string | null;
}

/** The registry's accounts with their names and avatars, the current one among them. */
function useSwitcherAccounts(): SwitcherAccount[] {
  const { registry } = useAccounts();
  const client = useOptionalClient();
  const listed = useQuery({
    queryKey: ['accountList'],
    queryFn: async () => (await registry.list()).map((entry) => entry.session.userId),
    staleTime: 0,
  });
  const userIds = listed.data ?? [];
  const profiles = useQueries({
    queries: userIds.map((userId) => ({
      queryKey: queryKeys.profile(userId),
      queryFn: () => client!.userProfile<Profile>(userId),
      enabled: !!client,
      retry: false,
      staleTime: 60_000,
    })),
  });
  return userIds.map((userId, index) => ({
    userId,
    name: profiles[index]?.data?.displayName || localpart(userId),
    avatarUrl: profiles[index]?.data?.avatarUrl ?? null,
  }));
}

/** The switcher's menu, opened beside an element; `onLeave` runs before it navigates away. */
export function useAccountSwitcher(onLeave?: () => void) {
  const { t } = useTranslation();
  const { sessionStore } = useAccounts();
  const navigate = useNavigate();
  const recovery = useRecoveryActions();
  const menu = useContextMenu();
  const currentId = useOwnUserId();
  const accounts = useSwitcherAccounts();
  const current = accounts.find((account) => account.userId === currentId);
  const currentName = current?.name ?? localpart(currentId);

  const items: MenuItem[] = [
    ...accounts.map(
      (account): MenuItem => ({
        label: (
          <span className="hv-menu-choice hv-switcher-account">
            <span className="hv-switcher-account-text">
              <span className="hv-switcher-account-name">{account.name}</span>
              <span className="hv-switcher-account-id">{account.userId}</span>
            </span>
            {account.userId === currentId && <IconCheck size={14} aria-label="✓" />}
          </span>
        ),
        icon: <Avatar userId={account.userId} name={account.name} mxcUrl={account.avatarUrl} size="xs" />,
        onClick: () => {
          if (account.userId === currentId) return;
          onLeave?.();
          void sessionStore.switchAccount(account.userId);
        },
      }),
    ),
    {
      label: t('settings.accounts.add'),
      icon: <IconUserPlus size={16} aria-hidden="true" />,
      onClick: () => {
        onLeave?.();
        navigate('/welcome?add=1', { state: ADD_ACCOUNT_CHOSEN });
      },
    },
    { divider: true },
    {
      label: t('settings.accounts.logoutOf', { name: currentName }),
      icon: <IconLogout size={16} aria-hidden="true" />,
      danger: true,
      onClick: () => {
        onLeave?.();
        void recovery.signOut();
      },
    },
  ];

  return {
    current: current ?? { userId: currentId, name: currentName, avatarUrl: null },
    open: (element: Element) => menu.open(items, anchorOf(element), 'top-start'),
  };
}

/** The button that opens the switcher: the current account with its avatar. The focus comes
 * back to it when the menu closes, so that the keys go on where they were (Escape then closes
 * the dialog around it). */
export function AccountSwitcherButton({ onLeave }: { onLeave?: () => void }) {
  const { t } = useTranslation();
  const switcher = useAccountSwitcher(onLeave);
  const { current } = switcher;
  const button = useRef<HTMLButtonElement>(null);
  const opened = useRef(false);
  const menuShown = useAtomValue(contextMenuAtom) !== null;
  useEffect(() => {
    if (menuShown || !opened.current) return;
    opened.current = false;
    button.current?.focus();
  }, [menuShown]);
  return (
    <button
      ref={button}
      type="button"
      className="hv-switcher-button"
      aria-haspopup="menu"
      title={t('settings.accounts.switch')}
      onClick={(event) => {
        opened.current = true;
        switcher.open(event.currentTarget);
      }}
    >
      <Avatar userId={current.userId} name={current.name} mxcUrl={current.avatarUrl} size="sm" />
      <span className="hv-switcher-account-text">
        <span className="hv-switcher-caption">{t('settings.accounts.switch')}</span>
        <span className="hv-switcher-account-name">{current.name}</span>
      </span>
      <IconSelector size={16} aria-hidden="true" />
    </button>
  );
}
