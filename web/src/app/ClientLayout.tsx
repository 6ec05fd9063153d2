import { useAtom, useAtomValue, useSetAtom } from 'jotai';
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Navigate, Route, Routes, useLocation, useParams } from 'react-router';

import { useAccounts } from '../accounts';
import { platformOf } from '../desktop/platform';
import { TitleBar } from '../desktop/TitleBar';
import { CreateDialogs } from '../create/CreateDialogs';
import { useCreateDialogs } from '../create/dialog_state';
import { ConfirmDialog, PromptDialog, ToastStack } from '../feedback';
import { ContextMenuHost } from '../kit/ContextMenu';
import { classNames } from '../kit/class_names';
import { IconInbox, IconSearch } from '../kit/icons';
import { IconButton } from '../kit/IconButton';
import { LinkHandler } from '../links/LinkHandler';
import { MediaSourceContext } from '../media/use_mxc_image';
import { CallManagerKeeper } from '../calls/call_context';
import { CallLayer } from '../calls/CallLayer';
import { DesktopSourcePicker } from '../screen_share/DesktopSourcePicker';
import { CallBar } from '../room_list/CallBar';
import { Inbox, useInboxDot } from '../room_list/Inbox';
import { inboxOpenAtom } from '../room_list/inbox_entries';
import { layoutAtom } from '../room_list/navigation';
import { MobileTabBar } from '../room_list/MobileTabBar';
import { useNotificationHandler } from '../notifications/use_notification_handler';
import { RoomListPanel } from '../room_list/RoomListPanel';
import { useSidePanelFollowsWindow } from '../room_panels/panel_state';
import { RecoveryDialogs } from '../recovery/RecoveryDialogs';
import { RoomSettingsDialog } from '../room_settings/RoomSettingsDialog';
import { userSettingsOpenAtom } from '../user_settings/open_state';
import { UserProfilePopupHost } from '../room_panels/UserProfilePopupHost';
import { AccountKeepers } from '../user_settings/account/AccountKeepers';
import { UserSettingsHost } from '../user_settings/UserSettingsHost';
import { WhatsNewOnUpdate } from '../user_settings/whats_new/WhatsNewOnUpdate';
import { UserPanel } from '../room_list/UserPanel';
import { HalvorClient } from '../rpc';
import { SecurityHost } from '../security/SecurityHost';
import { SecurityShortcut } from '../security/SecurityShortcut';
import { GlobalSearch } from '../search/GlobalSearch';
import { useOfflineFlag } from '../settings/offline_flag';
import { useOwnPresence } from '../settings/own_presence';
import { usePresencePolling } from '../settings/presence_polling';
import { useSyncedSettings } from '../settings/use_synced_settings';
import { AccountSwitchGuard } from '../signin/AccountSwitchGuard';
import { SpaceOverview } from '../spaces/SpaceOverview';
import { SpacesList } from '../spaces/SpacesList';
import { useRoomSummaryPart } from '../hooks/core_queries';
import { spacesAtom } from '../state/rooms';
import { roomName, type RoomSummary } from '../state/room_records';
import { Home } from './Home';
import { RoomPane } from './lazy_screens';
import { UpdateButton } from './UpdateButton';
import { useAppShortcuts } from './use_app_shortcuts';
import { useRouteLayout } from './use_route_layout';
import { useNarrowWindow } from './use_narrow_window';
import { useSyncState } from './use_sync_state';
import { useWindowIcon } from './use_window_icon';
import { useWindowTitle } from './window_title';

/** The global search's shortcut as the keyboard of this platform names it. */
const SEARCH_KEYS = platformOf(navigator.userAgent) === 'darwin' ? '⌘ K' : 'Ctrl K';

/** A room view per room id: a new instance whenever the id changes. */
function RoomRoute() {
  const { roomId } = useParams();
  return <RoomPane key={roomId} />;
}

const nameOf = (room: RoomSummary | undefined) => room && roomName(room);

/** The name of the open room or space, for the window title. */
function useOpenName(): string | null {
  const layout = useAtomValue(layoutAtom);
  const name = useRoomSummaryPart(layout.currentRoomId, nameOf);
  const spaces = useAtomValue(spacesAtom);
  if (layout.currentRoomId) return name ?? layout.currentRoomId;
  if (layout.sidebarView === 'space' && layout.currentSpaceId) {
    return spaces.find((space) => space.id === layout.currentSpaceId)?.name || layout.currentSpaceId;
  }
  return null;
}

/** The frame's followers of the room list: the route's layout, the window's title and icon,
 * notifications. The room list changes with every message; they live apart so that the frame,
 * which shows nothing of it, is not drawn again each time. */
function RoomListFollowers({ client, userId }: { client: HalvorClient; userId: string }) {
  useRouteLayout();
  useWindowTitle(useOpenName());
  useNotificationHandler(client, userId);
  useWindowIcon();
  return null;
}

function InboxButton({ onAnchor }: { onAnchor(element: HTMLElement | null): void }) {
  const { t } = useTranslation();
  const [open, setOpen] = useAtom(inboxOpenAtom);
  const dot = useInboxDot();
  return (
    <span className="hv-inbox-button" ref={onAnchor}>
      <IconButton label={t('inbox.title')} size="sm" active={open} aria-expanded={open} onClick={() => setOpen(!open)}>
        <IconInbox size={18} aria-hidden="true" />
      </IconButton>
      {dot !== 'none' && <span className={classNames('hv-inbox-dot', dot === 'mention' && 'hv-inbox-dot-mention')} />}
    </span>
  );
}

/** The signed-in frame: title bar, offline notice, the navigation column with the room list,
 * the signed-in routes, and the page-wide guards and dialogs. */
export function ClientLayout({ client }: { client: HalvorClient }) {
  const { t } = useTranslation();
  const { sessionStore } = useAccounts();
  const userId = client.userId<string>();
  const offline = useOfflineFlag(useSyncState(client));
  const [, setInboxOpen] = useAtom(inboxOpenAtom);
  const [searchOpen, setSearchOpen] = useState(false);
  const [inboxAnchor, setInboxAnchor] = useState<HTMLElement | null>(null);
  const narrow = useNarrowWindow();
  const layout = useAtomValue(layoutAtom);
  // A narrow window shows either the list or what is open, never both.
  const { pathname } = useLocation();
  const showingMain = layout.currentRoomId !== null || pathname.startsWith('/space/');
  useSidePanelFollowsWindow();
  const openSettingsPage = useSetAtom(userSettingsOpenAtom);
  const createDialogs = useCreateDialogs();
  const shortcuts = useMemo(
    () => ({
      openSearch: () => setSearchOpen(true),
      toggleInbox: () => setInboxOpen((open) => !open),
      openKeybindSettings: () => openSettingsPage('keybinds'),
      createOrJoinSpace: () => createDialogs.createSpace(),
    }),
    [setInboxOpen, openSettingsPage, createDialogs],
  );
  useAppShortcuts(shortcuts);
  useSyncedSettings(client);
  useOwnPresence(client, userId);
  usePresencePolling(client, userId);
  const media = useMemo(() => ({ client, sniff: (head: Uint8Array) => HalvorClient.sniffMimeType(head) }), [client]);

  // A session the server ended, soft logout included, ends in a full sign-out.
  useEffect(() => sessionStore.onSessionInvalid(() => void sessionStore.signOut(userId)), [sessionStore, userId]);

  return (
    <MediaSourceContext.Provider value={media}>
      <RoomListFollowers client={client} userId={userId} />
      <div
        className={classNames(
          'hv-client-layout',
          narrow && 'hv-client-layout-narrow',
          narrow && (showingMain ? 'hv-narrow-main' : 'hv-narrow-list'),
        )}
      >
        <TitleBar
          center={
            <button type="button" className="hv-search-anchor" onClick={() => setSearchOpen(true)}>
              <IconSearch size={14} aria-hidden="true" />
              <span>{t('titleBar.search')}</span>
              <kbd className="hv-search-anchor-keys">{SEARCH_KEYS}</kbd>
            </button>
          }
          end={
            <>
              <SecurityShortcut />
              <UpdateButton />
              <InboxButton onAnchor={setInboxAnchor} />
            </>
          }
        />
        {offline && (
          <div className="hv-offline-banner" role="status">
            {t('common.offlineReconnecting')}
          </div>
        )}
        <div className="hv-client-body">
          <aside className="hv-nav-column" aria-label={t('room.navigation')}>
            {!narrow && <SpacesList />}
            <div className="hv-nav-panel">
              <RoomListPanel />
              <div className="hv-nav-dock">
                <CallBar />
                {!narrow && <UserPanel />}
              </div>
            </div>
          </aside>
          <main className="hv-client-main">
            <Routes>
              <Route path="/" element={<Home />} />
              <Route path="/space/:spaceId" element={<SpaceOverview />} />
              <Route path="/r/:roomId" element={<RoomRoute />} />
              <Route path="/dm/:roomId" element={<RoomRoute />} />
              <Route path="*" element={<Navigate to="/" replace />} />
            </Routes>
            <CallLayer />
          </main>
        </div>
        {narrow && <MobileTabBar />}
        <Inbox anchor={inboxAnchor} />
        <GlobalSearch open={searchOpen} onClose={() => setSearchOpen(false)} />
        <LinkHandler client={client} />
        <CreateDialogs />
        <AccountSwitchGuard client={client} />
        <RoomSettingsDialog />
        <UserSettingsHost />
        <RecoveryDialogs />
        <WhatsNewOnUpdate />
        <AccountKeepers />
        <CallManagerKeeper client={client} />
        <DesktopSourcePicker />
        <UserProfilePopupHost />
        <SecurityHost client={client} userId={userId} />
        <ContextMenuHost />
        <ToastStack />
        <ConfirmDialog />
        <PromptDialog />
      </div>
    </MediaSourceContext.Provider>
  );
}
