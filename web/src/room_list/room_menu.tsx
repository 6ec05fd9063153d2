/** The menu of a room row (right click, the menu button, or the keyboard). */
import type { TFunction } from 'i18next';

import {
  IconBell,
  IconCheck,
  IconChecks,
  IconDoorExit,
  IconFolder,
  IconFolderMinus,
  IconFolderPlus,
  IconLink,
  IconMessageCircle,
  IconSettings,
  IconStar,
  IconStarOff,
  IconUserPlus,
} from '../kit/icons';
import type { MenuItem } from '../kit/menu_items';
import type { RoomSection, RoomSummary } from '../state/room_records';
import { NOTIFICATION_LEVELS, type NotificationLevel } from './notification_levels';

export interface RoomMenuModel {
  room: RoomSummary;
  name: string;
  unread: number;
  mention: boolean;
  level: NotificationLevel;
  /** Every section the room may go into. */
  sections: readonly RoomSection[];
  /** The section the room is in now. */
  section?: string;
  openChat(): void;
  markRead(): void;
  setFavourite(favourite: boolean): void;
  moveToSection(tag: string | null): void;
  newSection(): void;
  /** Absent while the view it opens is not part of the page. */
  invite?: () => void;
  copyLink(): void;
  /** Absent while the view it opens is not part of the page. */
  openSettings?: () => void;
  setLevel(level: NotificationLevel): void;
  leave(): void;
}

const ICON = { size: 16, 'aria-hidden': true } as const;

function levelItems(model: RoomMenuModel, t: TFunction): MenuItem {
  return {
    label: t('room.notifications.title'),
    icon: <IconBell {...ICON} />,
    submenu: NOTIFICATION_LEVELS.map((level) => ({
      label: t(`room.notifications.${level}`),
      icon: level === model.level ? <IconCheck {...ICON} /> : <span className="hv-menu-icon-space" />,
      onClick: () => model.setLevel(level),
    })),
  };
}

export function roomMenuItems(model: RoomMenuModel, t: TFunction): MenuItem[] {
  const markRead: MenuItem = {
    label: t('common.markRead'),
    icon: <IconChecks {...ICON} />,
    disabled: model.unread === 0 && !model.mention,
    onClick: model.markRead,
  };
  const leave: MenuItem = { divider: true };
  if (model.room.isDirect) {
    return [
      markRead,
      levelItems(model, t),
      leave,
      { label: t('room.dm.leaveDm'), icon: <IconDoorExit {...ICON} />, danger: true, onClick: model.leave },
    ];
  }
  const sectionItems: MenuItem[] = model.sections.map((section) => ({
    label: section.name,
    icon: section.tag === model.section ? <IconCheck {...ICON} /> : <IconFolder {...ICON} />,
    onClick: () => model.moveToSection(section.tag === model.section ? null : section.tag),
  }));
  if (sectionItems.length > 0) sectionItems.push({ divider: true });
  sectionItems.push({ label: t('room.sections.newTitle'), icon: <IconFolderPlus {...ICON} />, onClick: model.newSection });
  if (model.section !== undefined) {
    sectionItems.push({
      label: t('room.sections.remove'),
      icon: <IconFolderMinus {...ICON} />,
      onClick: () => model.moveToSection(null),
    });
  }
  const items: MenuItem[] = [];
  if (model.room.isVoice) {
    items.push({ label: t('room.openChat'), icon: <IconMessageCircle {...ICON} />, onClick: model.openChat });
  }
  items.push(
    markRead,
    model.room.isFavourite
      ? { label: t('room.removeFavourite'), icon: <IconStarOff {...ICON} />, onClick: () => model.setFavourite(false) }
      : { label: t('room.addFavourite'), icon: <IconStar {...ICON} />, onClick: () => model.setFavourite(true) },
    { label: t('room.sections.moveTo'), icon: <IconFolder {...ICON} />, submenu: sectionItems },
    { divider: true },
    { label: t('common.invite'), icon: <IconUserPlus {...ICON} />, disabled: !model.invite, onClick: model.invite },
    { label: t('common.copyLink'), icon: <IconLink {...ICON} />, onClick: model.copyLink },
    { label: t('common.settings'), icon: <IconSettings {...ICON} />, disabled: !model.openSettings, onClick: model.openSettings },
    levelItems(model, t),
    leave,
    { label: t('room.leaveRoom'), icon: <IconDoorExit {...ICON} />, danger: true, onClick: model.leave },
  );
  return items;
}
