import { useTranslation } from 'react-i18next';

import { Select } from '../../kit/Select';
import { SettingsRow, Switch } from '../../kit/Switch';
import { usePreferences, type Preferences } from '../../settings/preferences';
import { IgnoredUsers } from '../privacy/IgnoredUsers';
import { InviteBlockingSection } from '../privacy/InviteBlocking';
import '../preference_pages.css';

export function PrivacyPage() {
  const { t } = useTranslation();
  const [preferences, setPreferences] = usePreferences();
  return (
    <div className="hv-pref-page">
      <h2 className="hv-us-page-title">{t('settings.privacy.title')}</h2>
      <section className="hv-us-section">
        <h3 className="hv-us-section-title">{t('settings.privacy.chat')}</h3>
        <SettingsRow label={t('settings.privacy.typingIndicators')} note={t('settings.privacy.typingIndicatorsNote')}>
          <Switch
            checked={preferences.typingIndicators}
            label={t('settings.privacy.typingIndicators')}
            onChange={(typingIndicators) => setPreferences({ typingIndicators })}
          />
        </SettingsRow>
        <SettingsRow label={t('settings.privacy.sendReadReceipts')} note={t('settings.privacy.sendReadReceiptsNote')}>
          <Switch
            checked={preferences.sendReadReceipts}
            label={t('settings.privacy.sendReadReceipts')}
            onChange={(sendReadReceipts) => setPreferences({ sendReadReceipts })}
          />
        </SettingsRow>
      </section>
      <section className="hv-us-section">
        <h3 className="hv-us-section-title">{t('settings.privacy.media')}</h3>
        <SettingsRow label={t('settings.privacy.mediaVisibility')}>
          <Select<Preferences['mediaVisibility']>
            value={preferences.mediaVisibility}
            label={t('settings.privacy.mediaVisibility')}
            options={[
              { value: 'always', label: t('settings.privacy.mediaVisibilityAlways') },
              { value: 'private', label: t('settings.privacy.mediaVisibilityPrivate') },
              { value: 'never', label: t('settings.privacy.mediaVisibilityNever') },
            ]}
            onChange={(mediaVisibility) => setPreferences({ mediaVisibility })}
          />
        </SettingsRow>
      </section>
      <InviteBlockingSection />
      <section className="hv-us-section">
        <h3 className="hv-us-section-title">{t('settings.privacy.ignoredUsers')}</h3>
        <IgnoredUsers />
      </section>
    </div>
  );
}
