import { useTranslation } from 'react-i18next';

import { currentLanguage, setLanguage } from '../../i18n/i18n';
import type { Language } from '../../i18n/languages';
import { Select } from '../../kit/Select';
import { SettingsRow } from '../../kit/Switch';
import '../preference_pages.css';

export function LanguagePage() {
  const { t } = useTranslation();
  return (
    <div className="hv-pref-page">
      <h2 className="hv-us-page-title">{t('settings.language.title')}</h2>
      <section className="hv-us-section">
        <SettingsRow label={t('settings.language.languageDisplay')}>
          <Select<Language>
            value={currentLanguage()}
            label={t('settings.language.languageDisplay')}
            options={[
              { value: 'en', label: t('settings.language.languageEn') },
              { value: 'de', label: t('settings.language.languageDe') },
            ]}
            onChange={setLanguage}
          />
        </SettingsRow>
      </section>
    </div>
  );
}
