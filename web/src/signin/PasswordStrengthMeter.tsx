import { useTranslation } from 'react-i18next';

import { classNames } from '../kit/class_names';
import type { PasswordStrength } from './password_checks';

const BARS: Record<PasswordStrength, number> = { weak: 1, okay: 2, strong: 3 };

/** Three bars and the strength's name. */
export function PasswordStrengthMeter({ strength }: { strength: PasswordStrength }) {
  const { t } = useTranslation();
  return (
    <div className={classNames('hv-strength', `hv-strength-${strength}`)}>
      <div className="hv-strength-bars" aria-hidden="true">
        {[1, 2, 3].map((bar) => (
          <span key={bar} className={classNames('hv-strength-bar', bar <= BARS[strength] && 'hv-strength-bar-on')} />
        ))}
      </div>
      <span className="hv-strength-label">{t(`welcome.passwordStrength.${strength}`)}</span>
    </div>
  );
}
