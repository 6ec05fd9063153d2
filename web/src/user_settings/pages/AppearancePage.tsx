import '../appearance/appearance.css';

import { useTranslation } from 'react-i18next';

import { SettingsRow, Switch } from '../../kit/Switch';
import { useGlobalValue } from '../../settings/local_value';
import { usePreferences, type Preferences } from '../../settings/preferences';
import { MESSAGE_LAYOUT_KEY } from '../../settings/synced_settings';
import { DEFAULT_MESSAGE_LAYOUT } from '../../settings/use_synced_settings';
import { messageLayoutOf } from '../../timeline/message_layout';
import type { Density } from '../../theme/density';
import { DEFAULT_THEME, THEME_KEY, resolveTheme } from '../../theme/themes';
import { ChoiceGroup } from '../appearance/ChoiceGroup';
import { MessagePreview } from '../appearance/MessagePreview';
import { TextSizeSlider } from '../appearance/TextSizeSlider';
import { ThemeSwatches } from '../appearance/ThemeSwatches';

type BooleanField = {
  [K in keyof Preferences]: Preferences[K] extends boolean ? K : never;
}[keyof Preferences];


/** The look of the interface: theme, message layout, text size, spacing and sizes, with a live
 * preview of two messages at the top. */
export function AppearancePage() {
  const { t } = useTranslation();
  const [storedTheme, setTheme] = useGlobalValue<unknown>(THEME_KEY, null);
  const [storedLayout, setLayout] = useGlobalValue<unknown>(MESSAGE_LAYOUT_KEY, DEFAULT_MESSAGE_LAYOUT);
  const [preferences, update] = usePreferences();
  const theme = resolveTheme(storedTheme);
  const layout = messageLayoutOf(storedLayout);
  const densities: { value: Density; label: string }[] = [
    { value: 'compact', label: t('settings.appearance.densityCompact') },
    { value: 'default', label: t('settings.appearance.densityDefault') },
    { value: 'spacious', label: t('settings.appearance.densitySpacious') },
  ];
  // The default theme has no icon set of its own, so its themed icon is off and fixed.
  const noOwnIcon = theme === DEFAULT_THEME;

  const toggle = (field: BooleanField, label: string, note?: string, disabled = false) => (
    <SettingsRow label={label} note={note}>
      <Switch
        checked={disabled ? false : preferences[field]}
        disabled={disabled}
        label={label}
        onChange={(checked) => update({ [field]: checked })}
      />
    </SettingsRow>
  );

  return (
    <div className="hv-appearance">
      <h2 className="hv-us-page-title">{t('settings.appearance.title')}</h2>
      <MessagePreview layout={layout} colourNames={preferences.colorUsernames} />

      <section className="hv-us-section">
        <h3 className="hv-us-section-title">{t('settings.appearance.theme')}</h3>
        <ThemeSwatches value={theme} onChange={setTheme} label={t('settings.appearance.theme')} />
      </section>

      <section className="hv-us-section">
        <h3 className="hv-us-section-title">{t('settings.appearance.messageLayout')}</h3>
        <ChoiceGroup
          label={t('settings.appearance.messageLayout')}
          value={layout}
          onChange={setLayout}
          choices={[
            { value: 'modern', label: t('settings.appearance.modern') },
            { value: 'classic', label: t('settings.appearance.classic') },
            { value: 'compact', label: t('settings.appearance.compact') },
          ]}
        />
      </section>

      <section className="hv-us-section">
        <h3 className="hv-us-section-title">{t('settings.appearance.textSize')}</h3>
        <TextSizeSlider
          value={preferences.chatFontSize}
          onChange={(chatFontSize) => update({ chatFontSize })}
          label={t('settings.appearance.textSize')}
        />
      </section>

      <section className="hv-us-section">
        <h3 className="hv-us-section-title">{t('settings.appearance.density')}</h3>
        <ChoiceGroup
          label={t('settings.appearance.density')}
          value={preferences.chatDensity}
          onChange={(chatDensity) => update({ chatDensity })}
          choices={densities}
        />
      </section>

      <section className="hv-us-section">
        {toggle('colorUsernames', t('settings.appearance.colorUsernames'))}
        {toggle('prettifyLinks', t('settings.appearance.prettifyLinks'), t('settings.appearance.prettifyLinksNote'))}
        {toggle('themedAppIcon', t('settings.appearance.themedAppIcon'), undefined, noOwnIcon)}
      </section>

      <section className="hv-us-section">
        <h3 className="hv-us-section-title">{t('settings.appearance.uiDensity')}</h3>
        <p className="hv-appearance-note">{t('settings.appearance.uiDensityNote')}</p>
        <ChoiceGroup
          label={t('settings.appearance.uiDensity')}
          value={preferences.uiDensity}
          onChange={(uiDensity) => update({ uiDensity })}
          choices={densities}
        />
      </section>

      <section className="hv-us-section">
        <h3 className="hv-us-section-title">{t('settings.appearance.uiScale')}</h3>
        <p className="hv-appearance-note">{t('settings.appearance.uiScaleNote')}</p>
        <ChoiceGroup
          label={t('settings.appearance.uiScale')}
          value={preferences.uiScale}
          onChange={(uiScale) => update({ uiScale })}
          choices={[
            { value: 'auto', label: t('settings.appearance.uiScaleAuto') },
            { value: 'desktop', label: t('settings.appearance.uiScaleDesktop') },
            { value: 'touch', label: t('settings.appearance.uiScaleTouch') },
          ]}
        />
      </section>

      <section className="hv-us-section">
        {toggle('showRoomAvatars', t('settings.appearance.showRoomAvatars'))}
        {toggle('showPresenceDots', t('settings.appearance.showPresenceDots'), t('settings.appearance.showPresenceDotsNote'))}
        {toggle('markdown', t('settings.appearance.markdown'), t('settings.appearance.markdownNote'))}
      </section>
    </div>
  );
}
