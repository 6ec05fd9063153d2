/** The names the call views show for the room's members: the display name, with the user id
 * beside it when another member has the same name or the name looks like a user id. */
import type { Member } from '../hooks/core_queries';

export interface MemberName {
  name: string;
  avatarUrl: string | null;
  member: boolean;
}

const USER_ID_SHAPE = /^@[^:]+:.+$/;
const localpart = (userId: string) => userId.replace(/^@/, '').split(':')[0] || userId;

export function memberNames(members: readonly Member[]): (userId: string) => MemberName {
  const counts = new Map<string, number>();
  for (const member of members) {
    const name = member.displayName?.trim();
    if (name) counts.set(name.toLowerCase(), (counts.get(name.toLowerCase()) ?? 0) + 1);
  }
  const byId = new Map(members.map((member) => [member.userId, member]));
  return (userId) => {
    const member = byId.get(userId);
    const name = member?.displayName?.trim();
    if (!name) return { name: localpart(userId), avatarUrl: member?.avatarUrl ?? null, member: !!member };
    const ambiguous = (counts.get(name.toLowerCase()) ?? 0) > 1 || USER_ID_SHAPE.test(name);
    return { name: ambiguous ? `${name} (${userId})` : name, avatarUrl: member?.avatarUrl ?? null, member: true };
  };
}
