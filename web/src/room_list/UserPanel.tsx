/** The user panel under the room list: the own avatar with presence, name and custom status
 * (a click opens the own profile card, a right click or the dot the presence menu), mute and
 * deafen, and the button that opens the user settings. */
import { useQuery } from '@tanstack/react-query';
import { useSetAtom } from 'jotai';
import { useTranslation } from 'react-i18next';

import { useConfirm } from '../feedback';
import { usePresenceSupported } from '../hooks/core_queries';
import { queryKeys } from '../hooks/query_keys';
import { useOptionalClient, useOwnUserId } from '../hooks/use_client';
import { useContextMenu } from '../kit/ContextMenu';
import type { AnchorRect, MenuItem } from '../kit/menu_items';
import { IconCheck } from '../kit/icons';
import { anchorRectOf, profilePopupAtom } from '../room_panels/profile_state';
import { useAccountValue, useGlobalValue } from '../settings/local_value';
import { PRESENCE_OVERRIDE_KEY } from '../settings/own_presence';
import { localpart } from '../state/room_records';
import { useCallManager, useCallState } from '../calls/call_context';
import { useCallShortcuts } from '../user_settings/keybinds/use_call_shortcuts';
import { customStatusDialogOpenAtom } from '../user_settings/account/custom_status_open';
import { useOwnCustomStatus } from '../user_settings/account/use_custom_status';
import { useOpenUserSettings } from '../user_settings/open_state';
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
  const openSettings = useOpenUserSettings();
  const openStatusDialog = useSetAtom(customStatusDialogOpenAtom);
  const setProfileRequest = useSetAtom(profilePopupAtom);
  const customStatus = useOwnCustomStatus();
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
  // While joined to a call the toggles act on it; outside one they are remembered for the next.
  const callManager = useCallManager();
  const inCall = useCallState().phase === 'joined' && callManager !== null;
  const toggleMute = () => {
    if (inCall) return void callManager.toggleMute();
    if (muted || deafened) {
      setMuted(false);
      setDeafened(false);
    } else setMuted(true);
  };
  const toggleDeafen = () => (inCall ? void callManager.toggleDeafen() : setDeafened(!deafened));
  useCallShortcuts({ toggleMute, toggleDeafen });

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
      {
        label: customStatus.status ? t('status.editCustomStatus') : t('status.setCustomStatus'),
        onClick: () => openStatusDialog(true),
      },
    );
    menu.open(items, anchor, 'top-start');
  };

  const openProfile = (element: Element) =>
    setProfileRequest({ userId, roomId: null, anchorRect: anchorRectOf(element), placement: 'top-start', source: 'userpanel' });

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
        onToggleMute: toggleMute,
        onToggleDeafen: toggleDeafen,
        statusText: customStatus.status?.text ?? null,
        onOpenProfile: openProfile,
        onOpenSettings: () => openSettings(),
      }}
    />
  );
}
