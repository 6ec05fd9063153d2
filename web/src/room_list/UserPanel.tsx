/** The user panel under the room list: the own avatar with presence, name and status, the
 * presence menu, mute and deafen, and the settings button. */
import { useQuery } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';

import { useAccounts } from '../accounts';
import { useConfirm } from '../feedback';
import { usePresenceSupported } from '../hooks/core_queries';
import { queryKeys } from '../hooks/query_keys';
import { useOptionalClient, useOwnUserId } from '../hooks/use_client';
import { useContextMenu } from '../kit/ContextMenu';
import type { AnchorRect, MenuItem } from '../kit/menu_items';
import { IconCheck } from '../kit/icons';
import { useAccountValue, useGlobalValue } from '../settings/local_value';
import { PRESENCE_OVERRIDE_KEY } from '../settings/own_presence';
import { localpart } from '../state/room_records';
import { UserPanelView, type PresenceChoice } from './UserPanelView';

export const MIC_MUTED_KEY = 'hv_mic_muted';
export const DEAFENED_KEY = 'hv_deafened';
export { PRESENCE_OVERRIDE_KEY };

const PRESENCE_COLOURS: Record<Exclude<PresenceChoice, 'auto'>, string> = {
  online: 'var(--hv-color-presence-online)',
  unavailable: 'var(--hv-color-presence-away)',
  offline: 'var(--hv-color-presence-offline)',
};

export function UserPanel() {
  const client = useOptionalClient();
  const userId = useOwnUserId();
  const { t } = useTranslation();
  const { sessionStore } = useAccounts();
  const confirm = useConfirm();
  const menu = useContextMenu();
  const [muted, setMuted] = useGlobalValue(MIC_MUTED_KEY, false);
  const [deafened, setDeafened] = useGlobalValue(DEAFENED_KEY, false);
  const [presence, setPresence] = useAccountValue<PresenceChoice>(PRESENCE_OVERRIDE_KEY, 'auto', userId);
  const profile = useQuery({
    queryKey: queryKeys.ownProfile(),
    queryFn: () => client!.ownProfile<{ displayName?: string | null; avatarUrl?: string | null }>(),
    enabled: !!client,
    retry: false,
    staleTime: 60_000,
  });
  const presenceSupported = usePresenceSupported();

  const openPresenceMenu = (anchor: AnchorRect) => {
    const items: MenuItem[] = [];
    if (!presenceSupported) {
      items.push(
        {
          label: t('presence.unsupported'),
          onClick: () =>
            void confirm({ title: t('presence.unsupportedTitle'), message: t('presence.unsupportedMessage'), alert: true }),
        },
        { divider: true },
      );
    }
    const choice = (value: PresenceChoice, label: string): MenuItem => ({
      label: (
        <span className="hv-menu-choice">
          {label}
          {presence === value && <IconCheck size={14} aria-label="✓" />}
        </span>
      ),
      icon: (
        <span
          className={value === 'auto' ? 'hv-presence-swatch hv-presence-swatch-hollow' : 'hv-presence-swatch'}
          style={value === 'auto' ? undefined : { background: PRESENCE_COLOURS[value] }}
          aria-hidden="true"
        />
      ),
      disabled: !presenceSupported,
      onClick: () => setPresence(value),
    });
    items.push(
      choice('auto', t('presence.auto')),
      choice('online', t('presence.online')),
      choice('unavailable', t('presence.away')),
      choice('offline', t('presence.offline')),
      { divider: true },
      // The custom status dialog is not part of the page yet.
      { label: t('status.setCustomStatus'), disabled: true },
    );
    menu.open(items, anchor, 'top-start');
  };

  const openAccountMenu = (anchor: AnchorRect) =>
    menu.open([{ label: t('auth.signOut'), danger: true, onClick: () => void sessionStore.signOut() }], anchor, 'top-end');

  return (
    <UserPanelView
      model={{
        userId,
        displayName: profile.data?.displayName || localpart(userId),
        avatarUrl: profile.data?.avatarUrl ?? null,
        presence: presenceSupported && presence !== 'auto' ? presence : presenceSupported ? 'online' : null,
        muted: muted || deafened,
        deafened,
        onPresenceMenu: openPresenceMenu,
        onToggleMute: () => {
          if (muted || deafened) {
            setMuted(false);
            setDeafened(false);
          } else setMuted(true);
        },
        onToggleDeafen: () => setDeafened(!deafened),
        onAccountMenu: openAccountMenu,
      }}
    />
  );
}
