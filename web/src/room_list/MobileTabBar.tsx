/** The tab bar that stands in for the space bar and the user panel in a narrow window: Home,
 * direct messages, the last space, the inbox, and the own account, with the space bar's dots
 * and call badges. */
import './room_list.css';

import { useAtom, useAtomValue } from 'jotai';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';

import { useOwnUserId } from '../hooks/use_client';
import { classNames } from '../kit/class_names';
import { useContextMenu } from '../kit/ContextMenu';
import { IconFolder, IconHome, IconInbox, IconMessages, IconPhone, IconSettings } from '../kit/icons';
import { anchorOf } from '../kit/menu_items';
import { useRecoveryActions } from '../recovery/use_recovery_actions';
import { accountKey, readValue } from '../settings/local_value';
import { useRailDots } from '../spaces/rail_dots';
import type { Dot } from '../spaces/rail_items';
import { spacesAtom } from '../state/rooms';
import { useInboxDot } from './Inbox';
import { inboxOpenAtom } from './inbox_entries';
import { CURRENT_SPACE_KEY, useLayout, useSwitchSidebarView } from './navigation';

function Tab({
  label,
  icon,
  active,
  disabled,
  dot,
  call,
  onClick,
}: {
  label: string;
  icon: ReactNode;
  active?: boolean;
  disabled?: boolean;
  dot?: 'none' | 'unread' | 'mention';
  /** The user's call is in a room behind this tab. */
  call?: boolean;
  onClick(element: HTMLElement): void;
}) {
  const { t } = useTranslation();
  return (
    <button
      type="button"
      className={classNames('hv-tab-bar-tab', active && 'hv-tab-bar-tab-active')}
      aria-current={active ? 'page' : undefined}
      disabled={disabled}
      aria-description={call ? t('voice.callActive') : undefined}
      onClick={(event) => onClick(event.currentTarget)}
    >
      <span className="hv-tab-bar-icon">
        {icon}
        {call && (
          <span className="hv-tab-bar-call" data-testid="tab-call-badge" aria-hidden="true">
            <IconPhone size={9} />
          </span>
        )}
        {dot && dot !== 'none' && <span className={classNames('hv-inbox-dot', dot === 'mention' && 'hv-inbox-dot-mention')} />}
      </span>
      <span className="hv-tab-bar-label">{label}</span>
    </button>
  );
}

/** The dot of a tab for a rail entry's badges. */
const tabDot = (dot: Dot) => (dot.mention ? 'mention' : dot.unread ? 'unread' : 'none');

export function MobileTabBar() {
  const { t } = useTranslation();
  const layout = useLayout();
  const switchView = useSwitchSidebarView();
  const spaces = useAtomValue(spacesAtom);
  const userId = useOwnUserId();
  const [inboxOpen, setInboxOpen] = useAtom(inboxOpenAtom);
  const dot = useInboxDot();
  const rail = useRailDots();
  const menu = useContextMenu();
  const recovery = useRecoveryActions();
  const lastSpace = readValue<string | null>(accountKey(CURRENT_SPACE_KEY, userId), null);
  const space = spaces.find((entry) => entry.id === lastSpace)?.id ?? spaces[0]?.id;
  const spaceBadges = space ? rail.of(space) : null;
  const navigate = useNavigate();
  const size = 22;
  // The tab of the view in use leads back to its list; another tab switches views.
  const choose = (view: 'home' | 'dms' | string, active: boolean) =>
    active
      ? navigate('/', { state: { sidebarView: layout.sidebarView, currentSpaceId: layout.currentSpaceId } })
      : switchView(view);
  return (
    <nav className="hv-tab-bar" aria-label={t('room.navigation')}>
      <Tab
        label={t('mobileNav.home')}
        icon={<IconHome size={size} aria-hidden="true" />}
        active={layout.sidebarView === 'home'}
        dot={tabDot(rail.home)}
        call={rail.home.call}
        onClick={() => choose('home', layout.sidebarView === 'home')}
      />
      <Tab
        label={t('mobileNav.dms')}
        icon={<IconMessages size={size} aria-hidden="true" />}
        active={layout.sidebarView === 'dms'}
        dot={tabDot(rail.direct)}
        call={rail.direct.call}
        onClick={() => choose('dms', layout.sidebarView === 'dms')}
      />
      <Tab
        label={t('mobileNav.spaces')}
        icon={<IconFolder size={size} aria-hidden="true" />}
        active={layout.sidebarView === 'space'}
        disabled={!space}
        dot={spaceBadges ? tabDot(spaceBadges) : 'none'}
        call={!!spaceBadges?.call}
        onClick={() => space && choose(space, layout.sidebarView === 'space' && layout.currentSpaceId === space)}
      />
      <Tab label={t('inbox.title')} icon={<IconInbox size={size} aria-hidden="true" />} active={inboxOpen} dot={dot} onClick={() => setInboxOpen(!inboxOpen)} />
      <Tab
        label={t('mobileNav.you')}
        icon={<IconSettings size={size} aria-hidden="true" />}
        onClick={(element) =>
          menu.open([{ label: t('auth.signOut'), danger: true, onClick: () => void recovery.signOut() }], anchorOf(element), 'top-end')
        }
      />
    </nav>
  );
}
