/** The account's push rules as the notifications page groups them: each group's level read from
 * the rules the server holds, and the keywords (the user's own content rules). */

export type RuleKind = 'override' | 'content' | 'room' | 'sender' | 'underride';

export interface PushRule {
  rule_id: string;
  enabled?: boolean;
  actions?: unknown[];
  pattern?: string;
}

export type PushRuleSet = Partial<Record<RuleKind, PushRule[]>>;

/** What the page shows for a group. */
export type GroupLevel = 'off' | 'on' | 'noisy';
/** What the page asks the server to make of each rule of a group. */
export type RuleLevel = 'off' | 'silent' | 'loud';

export type GroupId = 'dms' | 'rooms' | 'userMention' | 'roomMention';

export interface RuleRef {
  kind: RuleKind;
  ruleId: string;
}

export const RULE_GROUPS: Record<GroupId, readonly RuleRef[]> = {
  dms: [
    { kind: 'underride', ruleId: '.m.rule.room_one_to_one' },
    { kind: 'underride', ruleId: '.m.rule.encrypted_room_one_to_one' },
  ],
  rooms: [
    { kind: 'underride', ruleId: '.m.rule.message' },
    { kind: 'underride', ruleId: '.m.rule.encrypted' },
  ],
  userMention: [
    { kind: 'override', ruleId: '.m.rule.is_user_mention' },
    { kind: 'override', ruleId: '.m.rule.contains_display_name' },
    { kind: 'content', ruleId: '.m.rule.contains_user_name' },
  ],
  roomMention: [
    { kind: 'override', ruleId: '.m.rule.is_room_mention' },
    { kind: 'override', ruleId: '.m.rule.roomnotif' },
  ],
};

export const GROUP_LEVEL_TO_RULE_LEVEL: Record<GroupLevel, RuleLevel> = { off: 'off', on: 'silent', noisy: 'loud' };

/** The rule set of a push-rules document: its `global` part when there is one, else the
 * document itself; anything but an object reads as no rules. */
export function ruleSetOf(document: unknown): PushRuleSet {
  if (typeof document !== 'object' || document === null || Array.isArray(document)) return {};
  const global = (document as { global?: unknown }).global;
  const set = typeof global === 'object' && global !== null && !Array.isArray(global) ? global : document;
  return set as PushRuleSet;
}

function findRule(set: PushRuleSet, ref: RuleRef): PushRule | undefined {
  const list = set[ref.kind];
  return Array.isArray(list) ? list.find((rule) => rule?.rule_id === ref.ruleId) : undefined;
}

/** The group's rules the server has, in the group's order. */
export function existingRules(set: PushRuleSet, group: readonly RuleRef[]): RuleRef[] {
  return group.filter((ref) => findRule(set, ref) !== undefined);
}

function notifies(rule: PushRule): boolean {
  const actions = Array.isArray(rule.actions) ? rule.actions : [];
  return rule.enabled !== false && actions.length > 0 && !actions.includes('dont_notify');
}

function hasSound(rule: PushRule): boolean {
  return (rule.actions ?? []).some(
    (action) =>
      typeof action === 'object' && action !== null && (action as { set_tweak?: unknown }).set_tweak === 'sound',
  );
}

/** A group is off when none of its rules notifies, noisy when a notifying rule sounds, else on;
 * with no rules loaded at all it reads as on. */
export function groupLevel(set: PushRuleSet | null, group: readonly RuleRef[]): GroupLevel {
  if (!set) return 'on';
  const rules = group.map((ref) => findRule(set, ref)).filter((rule): rule is PushRule => rule !== undefined);
  const notifying = rules.filter(notifies);
  if (notifying.length === 0) return 'off';
  return notifying.some(hasSound) ? 'noisy' : 'on';
}

/** The keywords: the content rules the user made (ids not starting with "."), by their id. */
export function keywordsOf(set: PushRuleSet | null): string[] {
  const content = set?.content;
  if (!Array.isArray(content)) return [];
  return content
    .map((rule) => rule?.rule_id)
    .filter((id): id is string => typeof id === 'string' && !id.startsWith('.'));
}
