import { classNames } from '../../kit/class_names';
import { THEMES, THEME_NAMES, type ThemeName } from '../../theme/themes';

/** One swatch per theme, split diagonally between its secondary background and its accent;
 * the theme's name is the tooltip and the accessible name. */
export function ThemeSwatches({ value, onChange, label }: { value: ThemeName; onChange(theme: ThemeName): void; label: string }) {
  return (
    <div className="hv-theme-swatches" role="radiogroup" aria-label={label}>
      {THEME_NAMES.map((name) => {
        const { bgSecondary, accent } = THEMES[name].color;
        return (
          <button
            key={name}
            type="button"
            role="radio"
            aria-checked={name === value}
            aria-label={name}
            title={name}
            data-theme={name}
            className={classNames('hv-theme-swatch', name === value && 'hv-theme-swatch-on')}
            style={{ background: `linear-gradient(135deg, ${bgSecondary} 50%, ${accent} 50%)` }}
            onClick={() => onChange(name)}
          />
        );
      })}
    </div>
  );
}
