import { useRef, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { AvatarView, Avatar } from '../kit/Avatar';
import {
  IconHeadphones,
  IconHeadphonesOff,
  IconMicrophone,
  IconMicrophoneOff,
  IconSettings,
  type Icon,
} from '../kit/icons';
import { IconButton } from '../kit/IconButton';
import { anchorAt, anchorOf, type AnchorRect } from '../kit/menu_items';

import type { PresenceChoice } from '../settings/own_presence';
export type { PresenceChoice };

export interface UserPanelModel {
  userId: string;
  displayName: string;
  avatarUrl: string | null;
  /** The dot to show; null when the server shares no presence. */
  presence: Exclude<PresenceChoice, 'auto'> | null;
  /** The own custom status, shown under the name in place of the user id. */
  statusText: string | null;
  muted: boolean;
  deafened: boolean;
  onPresenceMenu(anchor: AnchorRect): void;
  onToggleMute(): void;
  onToggleDeafen(): void;
  onOpenProfile(element: Element): void;
  onOpenSettings(): void;
}

/** A button that turns something off and on again, drawn in the warning style while off. */
function Toggle({ on, labels, icons, onClick }: { on: boolean; labels: [string, string]; icons: [Icon, Icon]; onClick(): void }) {
  const Shown = icons[on ? 1 : 0];
  return (
    <IconButton label={labels[on ? 1 : 0]} size="sm" active={on} danger={on} onClick={onClick}>
      <Shown size={18} aria-hidden="true" />
    </IconButton>
  );
}

export function UserPanelView({ model, avatar = 'live' }: { model: UserPanelModel; avatar?: 'live' | 'still' }) {
  const { t } = useTranslation();
  const onContextMenu = (event: MouseEvent) => {
    event.preventDefault();
    model.onPresenceMenu(anchorAt(event.clientX, event.clientY));
  };
  const AvatarKind = avatar === 'live' ? Avatar : AvatarView;
  const panel = useRef<HTMLElement>(null);
  return (
    <section ref={panel} className="hv-user-panel" data-user-id={model.userId} onContextMenu={onContextMenu}>
      <button
        type="button"
        className="hv-plain-button hv-user-panel-identity"
        onClick={(event) => model.onOpenProfile(event.currentTarget)}
      >
        <span className="hv-user-panel-avatar">
          <AvatarKind
            userId={model.userId}
            name={model.displayName}
            mxcUrl={model.avatarUrl}
            size="sm"
            presence={model.presence ?? undefined}
            onPresenceClick={() => model.onPresenceMenu(anchorOf(panel.current ?? document.body))}
          />
        </span>
        <span className="hv-user-panel-text">
          <span className="hv-user-panel-name">{model.displayName}</span>
          {model.statusText ? (
            <span className="hv-user-panel-id hv-user-panel-status" title={model.statusText} data-testid="user-panel-status">
              {model.statusText}
            </span>
          ) : (
            <span className="hv-user-panel-id">{model.userId}</span>
          )}
        </span>
      </button>
      <span className="hv-user-panel-buttons">
        <Toggle
          on={model.muted}
          labels={[t('voice.mute'), t('voice.unmute')]}
          icons={[IconMicrophone, IconMicrophoneOff]}
          onClick={model.onToggleMute}
        />
        <Toggle
          on={model.deafened}
          labels={[t('voice.deafen'), t('voice.undeafen')]}
          icons={[IconHeadphones, IconHeadphonesOff]}
          onClick={model.onToggleDeafen}
        />
        <IconButton
          label={t('settings.userSettings')}
          size="sm"
          className="hv-user-panel-settings"
          onClick={model.onOpenSettings}
        >
          <IconSettings size={18} aria-hidden="true" />
        </IconButton>
      </span>
    </section>
  );
}
