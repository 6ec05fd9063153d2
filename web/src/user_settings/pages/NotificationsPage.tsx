import { useTranslation } from 'react-i18next';

import { SettingsRow, Switch } from '../../kit/Switch';
import { requestNotificationPermission } from '../../notifications/banner';
import { usePreferences } from '../../settings/preferences';
import { PushRuleSections } from '../notifications/PushRuleSections';
import { usePushRules } from '../notifications/use_push_rules';
import '../preference_pages.css';

const bannersSupported = () => typeof Notification !== 'undefined';

export function NotificationsPage() {
  const { t } = useTranslation();
  const [preferences, setPreferences] = usePreferences();
  const pushRules = usePushRules();

  const setBanners = async (on: boolean) => {
    if (!on) return setPreferences({ notificationBanners: false });
    // An answer given before is taken as it is; the switch stays on only with permission.
    setPreferences({ notificationBanners: (await requestNotificationPermission()) === 'granted' });
  };

  return (
    <div className="hv-pref-page">
      <h2 className="hv-us-page-title">{t('settings.notifications.title')}</h2>
      <section className="hv-us-section">
        <h3 className="hv-us-section-title">{t('settings.notifications.deviceLabel')}</h3>
        <SettingsRow
          label={t('settings.notifications.notificationSounds')}
          note={t('settings.notifications.notificationSoundsNote')}
        >
          <Switch
            checked={preferences.notificationSounds}
            label={t('settings.notifications.notificationSounds')}
            onChange={(notificationSounds) => setPreferences({ notificationSounds })}
          />
        </SettingsRow>
        <SettingsRow
          label={t('settings.notifications.notificationBanners')}
          note={t('settings.notifications.notificationBannersNote')}
        >
          <Switch
            checked={preferences.notificationBanners}
            disabled={!bannersSupported()}
            label={t('settings.notifications.notificationBanners')}
            onChange={(on) => void setBanners(on)}
          />
        </SettingsRow>
      </section>
      <PushRuleSections state={pushRules} />
    </div>
  );
}
