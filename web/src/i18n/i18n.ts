import i18next from 'i18next';
import { initReactI18next } from 'react-i18next';

import { chooseLanguage, isLanguage, LANGUAGE_STORAGE_KEY, FALLBACK_LANGUAGE, type Language } from './languages';
import { de } from './texts_de';
import { en, type TextTable } from './texts_en';

declare module 'i18next' {
  interface CustomTypeOptions {
    defaultNS: 'translation';
    resources: { translation: TextTable };
  }
}

function storedLanguage(): string | null {
  try {
    return localStorage.getItem(LANGUAGE_STORAGE_KEY);
  } catch {
    return null;
  }
}

function browserLanguages(): { preferred?: readonly string[]; single?: string } {
  if (typeof navigator === 'undefined') return {};
  return { preferred: navigator.languages, single: navigator.language };
}

/** The page's text library: both tables loaded, the language chosen at start. Values are
 * inserted as they are; views render texts as plain text, never as markup. */
export const i18n = i18next.createInstance();

const { preferred, single } = browserLanguages();
i18n.use(initReactI18next).init({
  resources: { en: { translation: en }, de: { translation: de } },
  lng: chooseLanguage(storedLanguage(), preferred, single),
  fallbackLng: FALLBACK_LANGUAGE,
  supportedLngs: ['en', 'de'],
  interpolation: { escapeValue: false },
  initAsync: false,
  react: { useSuspense: false },
});

/** The language in use (views format dates and numbers with it). */
export function currentLanguage(): Language {
  return isLanguage(i18n.language) ? i18n.language : FALLBACK_LANGUAGE;
}

/** Switches every mounted view to the language (when it is not already in use) and stores it. */
export function setLanguage(code: Language): void {
  if (code !== i18n.language) void i18n.changeLanguage(code);
  try {
    localStorage.setItem(LANGUAGE_STORAGE_KEY, code);
  } catch {
    // A full or unavailable storage keeps the choice for this page only.
  }
}

/** The loading view's texts, in order. */
export function loadingMessages(): string[] {
  return i18n.t('loading.messages', { returnObjects: true }) as string[];
}
