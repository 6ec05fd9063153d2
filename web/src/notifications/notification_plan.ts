/** What the page does with one notification of the core: a banner, a sound, both or neither. */

export interface CoreNotification {
  roomId: string;
  roomName?: string | null;
  eventId: string;
  sender: string;
  senderName?: string | null;
  body: string;
  spoiler: boolean;
  isDirect: boolean;
}

export interface PlanContext {
  userId: string;
  /** The document is visible. */
  visible: boolean;
  /** The room on screen. */
  currentRoomId: string | null;
  sounds: boolean;
  banners: boolean;
  texts: { inRoom(name: string, room: string): string; spoiler: string; newMessage: string };
}

export interface NotificationPlan {
  banner?: { title: string; body: string; route: string };
  sound: boolean;
}

/** The in-app address of a room. */
export function roomRoute(roomId: string, isDirect: boolean): string {
  return `${isDirect ? '/dm/' : '/r/'}${encodeURIComponent(roomId)}`;
}

/** Nothing for one's own message or the room on screen in a visible window; a sound for
 * another room; a banner too while the window is hidden, when banners are on. */
export function planNotification(item: CoreNotification, context: PlanContext): NotificationPlan {
  if (item.sender === context.userId) return { sound: false };
  if (context.visible && item.roomId === context.currentRoomId) return { sound: false };
  const name = item.senderName || item.sender;
  const body = item.spoiler ? context.texts.spoiler : item.body || context.texts.newMessage;
  const plan: NotificationPlan = { sound: context.sounds };
  if (!context.visible && context.banners) {
    plan.banner = {
      title: context.texts.inRoom(name, item.roomName || item.roomId),
      body,
      route: roomRoute(item.roomId, item.isDirect),
    };
  }
  return plan;
}

/** The invites in `now` that were not in `before`. */
export function newInvites(before: ReadonlySet<string>, now: ReadonlySet<string>): string[] {
  return [...now].filter((id) => !before.has(id));
}

/** Who sent an invite: the name, else the localpart of the id, else none. */
export function inviterLabel(info: { inviterId?: string | null; inviterName?: string | null } | null): string | null {
  if (info?.inviterName) return info.inviterName;
  const id = info?.inviterId;
  if (!id) return null;
  const colon = id.indexOf(':');
  return id.slice(id.startsWith('@') ? 1 : 0, colon < 0 ? undefined : colon) || null;
}
