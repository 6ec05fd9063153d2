/** The mentions an edited message already holds: user permalinks in its HTML and the users of
 * its `m.mentions`, named as the room's members are. */
import type { MentionToken } from './parse_markdown';

const PERMALINK = /<a\s+href="https:\/\/matrix\.to\/#\/([^"?/]+)"[^>]*>@?([^<]*)<\/a>/g;

export function mentionTokensOfMessage(
  html: string | null,
  mentionedUserIds: readonly string[],
  members: readonly MentionToken[],
): MentionToken[] {
  const tokens = new Map<string, MentionToken>();
  for (const found of (html ?? '').matchAll(PERMALINK)) {
    let userId: string;
    try {
      userId = decodeURIComponent(found[1]);
    } catch {
      continue;
    }
    if (!userId.startsWith('@')) continue;
    tokens.set(userId, { userId, displayName: found[2] || userId });
  }
  for (const userId of mentionedUserIds) {
    if (tokens.has(userId)) continue;
    const member = members.find((candidate) => candidate.userId === userId);
    tokens.set(userId, { userId, displayName: member?.displayName ?? userId });
  }
  return [...tokens.values()];
}
