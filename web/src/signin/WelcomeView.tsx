import './welcome.css';

import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';

import { TitleBar } from '../desktop/TitleBar';
import type { Language } from '../i18n/languages';
import { ProductMark } from '../kit/ProductMark';
import { Select } from '../kit/Select';

export interface WelcomeModel {
  version: string;
  language: Language;
  setLanguage(language: Language): void;
}

/** The welcome screen around one of its forms. */
export function WelcomeView({
  model,
  titleBar = <TitleBar fixed />,
  children,
}: {
  model: WelcomeModel;
  titleBar?: ReactNode;
  children: ReactNode;
}) {
  const { t } = useTranslation();
  return (
    <div className="hv-welcome">
      {titleBar}
      <div className="hv-welcome-card">
        <header className="hv-welcome-header">
          <ProductMark size={72} />
          <h1 className="hv-welcome-title">{t('welcome.title')}</h1>
          <p className="hv-welcome-tagline">{t('welcome.tagline')}</p>
        </header>
        {children}
      </div>
      <footer className="hv-welcome-footer">
        <Select
          surface="pill"
          value={model.language}
          label={t('settings.language.languageDisplay')}
          options={[
            { value: 'en', label: t('settings.language.languageEn') },
            { value: 'de', label: t('settings.language.languageDe') },
          ]}
          onChange={model.setLanguage}
        />
        <span className="hv-welcome-version">{t('welcome.version', { version: model.version })}</span>
      </footer>
    </div>
  );
}
