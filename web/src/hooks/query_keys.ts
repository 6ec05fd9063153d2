/** The agreed keys of the page's query cache, so that a change made in one view refreshes
 * what the others show. */
export const queryKeys = {
  roomSettings: (roomId: string) => ['roomSettings', roomId] as const,
  localRoomSettings: (roomId: string) => ['roomSettings', roomId, 'local'] as const,
  members: (roomId: string) => ['members', roomId] as const,
  membersIn: (roomId: string, membership: string) => ['membersIn', roomId, membership] as const,
  profile: (userId: string) => ['profile', userId] as const,
  capabilities: () => ['capabilities'] as const,
  inviteInfo: (roomId: string) => ['inviteInfo', roomId] as const,
  unreadMentions: (roomId: string) => ['unreadMentions', roomId] as const,
  ownProfile: () => ['ownProfile'] as const,
  presenceSupported: () => ['presenceSupported'] as const,
};

/** Freshness of each kind of read, in milliseconds. */
export const FRESHNESS = {
  default: 30_000,
  profile: 60_000,
  capabilities: 600_000,
} as const;
