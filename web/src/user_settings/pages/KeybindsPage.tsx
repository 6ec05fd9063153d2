import { Fragment } from 'react';
import { useTranslation } from 'react-i18next';

import { defaultKeybinds, type KeybindAction } from '../../app/keybind';
import { SettingsRow, Switch } from '../../kit/Switch';
import { usePreferences } from '../../settings/preferences';
import { FIXED_SHORTCUTS, platformKeyName } from '../keybinds/fixed_shortcuts';
import { isApplePlatform, useKeybinds } from '../keybinds/keybind_store';
import { PushToTalkNotes, unregisterPushToTalk } from '../keybinds/PushToTalkNotes';
import { ShortcutRecorder } from '../keybinds/ShortcutRecorder';
import '../preference_pages.css';

const EDITABLE_LABELS = {
  pushToTalk: 'settings.keybinds.pushToTalk',
  toggleMute: 'settings.keybinds.toggleMute',
  toggleDeafen: 'settings.keybinds.toggleDeafen',
} as const satisfies Record<KeybindAction, string>;

function FixedShortcuts({ apple }: { apple: boolean }) {
  const { t } = useTranslation();
  return FIXED_SHORTCUTS.map((group) => (
    <section key={group.titleKey} className="hv-us-section">
      <h3 className="hv-us-section-title">{t(group.titleKey)}</h3>
      <table className="hv-pref-shortcuts">
        <tbody>
          {group.shortcuts.map((shortcut) => (
            <tr key={shortcut.labelKey}>
              <td>{t(shortcut.labelKey)}</td>
              <td>
                <span className="hv-pref-keys">
                  {shortcut.keys.map((chord, i) => (
                    <Fragment key={i}>
                      {i > 0 && <span className="hv-pref-keys-or">,</span>}
                      {chord.map((key) => (
                        <kbd key={key} className="hv-kbd">
                          {platformKeyName(key, apple)}
                        </kbd>
                      ))}
                    </Fragment>
                  ))}
                </span>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  ));
}

export function KeybindsPage() {
  const { t } = useTranslation();
  const apple = isApplePlatform();
  const defaults = defaultKeybinds(apple);
  const [keybinds, setKeybind] = useKeybinds();
  const [preferences, setPreferences] = usePreferences();
  const editable: KeybindAction[] = preferences.pushToTalk
    ? ['pushToTalk', 'toggleMute', 'toggleDeafen']
    : ['toggleMute', 'toggleDeafen'];

  return (
    <div className="hv-pref-page">
      <h2 className="hv-us-page-title">{t('settings.keybinds.title')}</h2>
      <FixedShortcuts apple={apple} />
      <section className="hv-us-section">
        <h3 className="hv-us-section-title">{t('settings.keybinds.voiceRoom')}</h3>
        <SettingsRow label={t('settings.keybinds.pushToTalk')}>
          <Switch
            checked={preferences.pushToTalk}
            label={t('settings.keybinds.pushToTalk')}
            onChange={(pushToTalk) => {
              if (!pushToTalk) unregisterPushToTalk();
              setPreferences({ pushToTalk });
            }}
          />
        </SettingsRow>
        {preferences.pushToTalk && <PushToTalkNotes code={keybinds.pushToTalk} />}
        {editable.map((action) => (
          <div key={action} data-action={action}>
            <SettingsRow label={t(EDITABLE_LABELS[action])}>
              <ShortcutRecorder
                name={t(EDITABLE_LABELS[action])}
                value={keybinds[action]}
                defaultValue={defaults[action]}
                apple={apple}
                onChange={(text) => setKeybind(action, text)}
              />
            </SettingsRow>
          </div>
        ))}
      </section>
    </div>
  );
}
