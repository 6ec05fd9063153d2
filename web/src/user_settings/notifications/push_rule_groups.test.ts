import { describe, expect, it } from 'vitest';

import { existingRules, groupLevel, keywordsOf, ruleSetOf, RULE_GROUPS, type PushRule } from './push_rule_groups';

const sound = { set_tweak: 'sound', value: 'default' };
const rule = (rule_id: string, enabled: boolean, actions: unknown[]): PushRule => ({ rule_id, enabled, actions });

describe('push-rule group levels', () => {
  it.each([
    ['every rule disabled', [rule('.m.rule.message', false, ['notify', sound]), rule('.m.rule.encrypted', false, ['notify'])], 'off'],
    ['enabled but without actions or with dont_notify', [rule('.m.rule.message', true, []), rule('.m.rule.encrypted', true, ['dont_notify'])], 'off'],
    ['one notifying rule without sound', [rule('.m.rule.message', true, ['notify']), rule('.m.rule.encrypted', false, ['notify', sound])], 'on'],
    ['one notifying rule with a sound tweak', [rule('.m.rule.message', true, ['notify']), rule('.m.rule.encrypted', true, ['notify', sound])], 'noisy'],
    ['a rule of another group sounding', [rule('.m.rule.message', false, ['notify']), rule('.m.rule.room_one_to_one', true, ['notify', sound])], 'off'],
  ])('%s', (_, underride, level) => {
    expect(groupLevel({ underride }, RULE_GROUPS.rooms)).toBe(level);
  });

  it('reads as on before any rules are loaded', () => {
    expect(groupLevel(null, RULE_GROUPS.dms)).toBe('on');
  });

  it('counts only the rules the server has, each in its own kind', () => {
    const set = ruleSetOf({
      global: {
        override: [rule('.m.rule.is_user_mention', true, ['notify'])],
        // The same id under another kind is not the group's rule.
        underride: [rule('.m.rule.contains_user_name', true, ['notify'])],
      },
    });
    expect(existingRules(set, RULE_GROUPS.userMention)).toEqual([{ kind: 'override', ruleId: '.m.rule.is_user_mention' }]);
    expect(existingRules(set, RULE_GROUPS.roomMention)).toEqual([]);
  });
});

describe('push-rule documents and keywords', () => {
  it('takes the global part when present, else the document, and nothing from bad input', () => {
    const override = [rule('.m.rule.master', false, [])];
    expect(ruleSetOf({ global: { override } })).toEqual({ override });
    expect(ruleSetOf({ override })).toEqual({ override });
    expect(ruleSetOf(null)).toEqual({});
    expect(ruleSetOf([1])).toEqual({});
  });

  it('lists the own content rules as keywords, not the server-defined ones', () => {
    const content = [rule('.m.rule.contains_user_name', true, ['notify']), rule('lighthouse', true, ['notify']), rule('ferry', false, [])];
    expect(keywordsOf({ content })).toEqual(['lighthouse', 'ferry']);
    expect(keywordsOf(null)).toEqual([]);
  });
});
