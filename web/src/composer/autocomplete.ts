/** What the text before the caret asks to complete, and the candidates for it. */
import { ROOM_MENTION_LABELS, type RoomMentionLabel } from './document';
import { commandCandidates, type CommandSpec } from './slash_commands';

export type Trigger =
  | { kind: 'emoji'; query: string; start: number }
  | { kind: 'mention'; query: string; start: number }
  | { kind: 'command'; query: string; start: number };

const EMOJI_TRIGGER = /:([\p{L}\p{N}_-]+)$/u;
const MENTION_TRIGGER = /@([^\s@]*)$/;
const COMMAND_TRIGGER = /^\/([A-Za-z0-9_-]*)$/;

/** The trigger at the end of the block's text up to the caret; commands only where allowed. */
export function findTrigger(before: string, commandsAllowed: boolean): Trigger | null {
  if (commandsAllowed) {
    const command = COMMAND_TRIGGER.exec(before);
    if (command) return { kind: 'command', query: command[1], start: 0 };
  }
  const emoji = EMOJI_TRIGGER.exec(before);
  if (emoji) return { kind: 'emoji', query: emoji[1], start: before.length - emoji[0].length };
  const mentionMatch = MENTION_TRIGGER.exec(before);
  if (mentionMatch) return { kind: 'mention', query: mentionMatch[1], start: before.length - mentionMatch[0].length };
  return null;
}

export interface EmojiRecord {
  unicode: string;
  label: string;
  shortcodes: string[];
  tags: string[];
}

const MAX_CANDIDATES = 20;

export function emojiCandidates(
  emojis: readonly EmojiRecord[],
  query: string,
  useCounts: Readonly<Record<string, number>>,
): EmojiRecord[] {
  const wanted = query.toLowerCase();
  const keysOf = (emoji: EmojiRecord) => [...emoji.shortcodes, ...emoji.tags, emoji.label.toLowerCase()];
  const scored = emojis
    .filter((emoji) => keysOf(emoji).some((key) => key.startsWith(wanted)))
    .map((emoji) => {
      const shortcode = emoji.shortcodes.find((code) => code.startsWith(wanted)) ?? emoji.shortcodes[0] ?? '';
      return {
        emoji,
        exact: emoji.shortcodes.includes(wanted) ? 0 : 1,
        prefix: shortcode.startsWith(wanted) ? 0 : 1,
        length: shortcode.length,
        uses: useCounts[emoji.unicode] ?? 0,
      };
    });
  scored.sort((a, b) => a.exact - b.exact || a.prefix - b.prefix || a.length - b.length || b.uses - a.uses);
  return scored.slice(0, MAX_CANDIDATES).map((entry) => entry.emoji);
}

export interface MentionMember {
  userId: string;
  displayName?: string | null;
  avatarUrl?: string | null;
  isInvite?: boolean;
}

export type MentionCandidate = { kind: 'room'; label: RoomMentionLabel } | { kind: 'user'; member: MentionMember };

/** Room mentions first (in a group room), then joined members whose name or id holds the query. */
export function mentionCandidates(
  members: readonly MentionMember[],
  query: string,
  offerRoomMentions: boolean,
): MentionCandidate[] {
  const wanted = query.toLowerCase();
  const rooms: MentionCandidate[] = !offerRoomMentions
    ? []
    : wanted === ''
      ? [{ kind: 'room', label: '@room' }]
      : ROOM_MENTION_LABELS.filter((label) => label.slice(1).startsWith(wanted)).map((label) => ({
          kind: 'room' as const,
          label,
        }));
  const users = members
    .filter((member) => !member.isInvite)
    .filter(
      (member) =>
        (member.displayName ?? '').toLowerCase().includes(wanted) || member.userId.toLowerCase().includes(wanted),
    )
    .slice(0, MAX_CANDIDATES)
    .map((member) => ({ kind: 'user' as const, member }));
  return [...rooms.slice(0, 3), ...users];
}

export { commandCandidates, type CommandSpec };

/** Emoji use counts kept to the 100 most used once they grow past 100. */
export function countEmojiUse(counts: Readonly<Record<string, number>>, emoji: string): Record<string, number> {
  const next = { ...counts, [emoji]: (counts[emoji] ?? 0) + 1 };
  const entries = Object.entries(next);
  if (entries.length <= 100) return next;
  return Object.fromEntries(entries.sort((a, b) => b[1] - a[1]).slice(0, 100));
}
