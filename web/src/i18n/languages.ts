/** The interface languages, in the order the language selects list them; English is the
 * fallback. */
export const LANGUAGES = ['en', 'de'] as const;
export type Language = (typeof LANGUAGES)[number];
export const FALLBACK_LANGUAGE: Language = 'en';

/** Where the chosen language is kept, as plain text, for all accounts. */
export const LANGUAGE_STORAGE_KEY = 'hv_language';

export function isLanguage(code: unknown): code is Language {
  return typeof code === 'string' && (LANGUAGES as readonly string[]).includes(code);
}

/** The language at page start: the stored choice when it is one of ours; else the first of
 * the browser's preferred languages that we have, by full code or by the part before "-";
 * else English. */
export function chooseLanguage(
  stored: string | null,
  preferred: readonly string[] | undefined,
  single?: string,
): Language {
  if (isLanguage(stored)) return stored;
  const candidates = preferred && preferred.length > 0 ? preferred : single ? [single] : [];
  for (const entry of candidates) {
    if (!entry) continue;
    const code = entry.toLowerCase();
    if (isLanguage(code)) return code;
    const base = code.split('-')[0];
    if (isLanguage(base)) return base;
  }
  return FALLBACK_LANGUAGE;
}
