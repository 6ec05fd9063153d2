/** The account's notification rules: a level for each group of rules, and the keywords. */
import { useRef, useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { Button } from '../../kit/Button';
import { IconButton } from '../../kit/IconButton';
import { IconX } from '../../kit/icons';
import { Input } from '../../kit/Input';
import { Select } from '../../kit/Select';
import { SettingsRow } from '../../kit/Switch';
import { useClient } from '../../hooks/use_client';
import {
  existingRules,
  GROUP_LEVEL_TO_RULE_LEVEL,
  groupLevel,
  keywordsOf,
  RULE_GROUPS,
  type GroupId,
  type GroupLevel,
} from './push_rule_groups';
import type { PushRulesState } from './use_push_rules';

const GROUP_LABELS = {
  dms: 'settings.notifications.dms',
  rooms: 'settings.notifications.rooms',
  userMention: 'settings.notifications.userMention',
  roomMention: 'settings.notifications.roomMention',
} as const satisfies Record<GroupId, string>;

function GroupRow({ group, state }: { group: GroupId; state: PushRulesState }) {
  const { t } = useTranslation();
  const client = useClient();
  const present = state.rules ? existingRules(state.rules, RULE_GROUPS[group]) : [];
  const label = t(GROUP_LABELS[group]);
  if (state.rules && present.length === 0)
    return <SettingsRow label={label} note={t('settings.notifications.ruleUnavailable')}>{null}</SettingsRow>;

  const choose = (level: GroupLevel) =>
    state.change(async () => {
      // One after another: the server answers each change before the next starts.
      for (const rule of present) await client.setPushRuleLevel(rule.kind, rule.ruleId, GROUP_LEVEL_TO_RULE_LEVEL[level]);
    });

  return (
    <div data-group={group}>
      <SettingsRow label={label}>
        <Select<GroupLevel>
          value={groupLevel(state.rules, RULE_GROUPS[group])}
          label={label}
          disabled={state.busy || !state.rules}
          options={[
            { value: 'off', label: t('settings.notifications.level.off') },
            { value: 'on', label: t('settings.notifications.level.on') },
            { value: 'noisy', label: t('settings.notifications.level.noisy') },
          ]}
          onChange={(level) => void choose(level)}
        />
      </SettingsRow>
    </div>
  );
}

function Keywords({ state }: { state: PushRulesState }) {
  const { t } = useTranslation();
  const client = useClient();
  const [text, setText] = useState('');
  const [exists, setExists] = useState(false);
  const keywords = keywordsOf(state.rules);
  const disabled = state.busy || !state.rules;
  const form = useRef<HTMLFormElement>(null);

  // The removed keyword's button is gone: the keys go back to the field, inside the dialog.
  const remove = async (keyword: string) => {
    await state.change(() => client.removeNotificationKeyword(keyword));
    form.current?.querySelector('input')?.focus();
  };

  const add = (event: FormEvent) => {
    event.preventDefault();
    const keyword = text.trim();
    if (keyword === '') return;
    if (keywords.includes(keyword)) {
      setExists(true);
      return;
    }
    void state.change(async () => {
      await client.addNotificationKeyword(keyword);
      setText('');
    });
  };

  return (
    <>
      <form ref={form} className="hv-pref-keyword-form" onSubmit={add}>
        <Input
          value={text}
          placeholder={t('settings.notifications.keywordPlaceholder')}
          aria-label={t('settings.notifications.keywordPlaceholder')}
          error={exists ? t('settings.notifications.keywordExists') : undefined}
          disabled={disabled}
          onChange={(event) => {
            setText(event.target.value);
            setExists(false);
          }}
        />
        <Button type="submit" variant="secondary" disabled={disabled || text.trim() === ''}>
          {t('settings.notifications.addKeyword')}
        </Button>
      </form>
      {keywords.length === 0 ? (
        state.rules && <p className="hv-pref-empty">{t('settings.notifications.noKeywords')}</p>
      ) : (
        <ul className="hv-pref-keywords" data-testid="keywords">
          {keywords.map((keyword) => (
            <li key={keyword} className="hv-pref-keyword">
              <span>{keyword}</span>
              <IconButton
                label={t('settings.notifications.removeKeyword', { keyword })}
                size="sm"
                disabled={disabled}
                onClick={() => void remove(keyword)}
              >
                <IconX size={14} />
              </IconButton>
            </li>
          ))}
        </ul>
      )}
    </>
  );
}

export function PushRuleSections({ state }: { state: PushRulesState }) {
  const { t } = useTranslation();
  return (
    <>
      <section className="hv-us-section">
        <h3 className="hv-us-section-title">{t('settings.notifications.messagesLabel')}</h3>
        <p className="hv-pref-note">{t('settings.notifications.levelHint')}</p>
        <GroupRow group="dms" state={state} />
        <GroupRow group="rooms" state={state} />
      </section>
      <section className="hv-us-section">
        <h3 className="hv-us-section-title">{t('settings.notifications.otherEventsLabel')}</h3>
        <GroupRow group="userMention" state={state} />
        <GroupRow group="roomMention" state={state} />
      </section>
      <section className="hv-us-section">
        <h3 className="hv-us-section-title">{t('settings.notifications.keywordsLabel')}</h3>
        <p className="hv-pref-note">{t('settings.notifications.keywordsNote')}</p>
        <Keywords state={state} />
      </section>
      {state.error && (
        <p className="hv-pref-error" role="alert">
          {state.error}
        </p>
      )}
    </>
  );
}
