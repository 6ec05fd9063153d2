import { useTranslation } from 'react-i18next';

import { Select } from '../../kit/Select';
import { SettingsRow, Switch } from '../../kit/Switch';
import { usePreferences, type Preferences } from '../../settings/preferences';
import '../preference_pages.css';

export function AccessibilityPage() {
  const { t } = useTranslation();
  const [preferences, setPreferences] = usePreferences();
  return (
    <div className="hv-pref-page">
      <h2 className="hv-us-page-title">{t('settings.accessibility.title')}</h2>
      <section className="hv-us-section">
        <SettingsRow label={t('settings.accessibility.reducedMotion')} note={t('settings.accessibility.reducedMotionNote')}>
          <Select<Preferences['reducedMotion']>
            value={preferences.reducedMotion}
            label={t('settings.accessibility.reducedMotion')}
            options={[
              { value: 'system', label: t('settings.accessibility.reducedMotionSystem') },
              { value: 'on', label: t('settings.accessibility.reducedMotionOn') },
              { value: 'off', label: t('settings.accessibility.reducedMotionOff') },
            ]}
            onChange={(reducedMotion) => setPreferences({ reducedMotion })}
          />
        </SettingsRow>
        <SettingsRow label={t('settings.accessibility.autoplayGifs')} note={t('settings.accessibility.autoplayGifsNote')}>
          <Switch
            checked={preferences.autoplayGifs}
            label={t('settings.accessibility.autoplayGifs')}
            onChange={(autoplayGifs) => setPreferences({ autoplayGifs })}
          />
        </SettingsRow>
      </section>
    </div>
  );
}
