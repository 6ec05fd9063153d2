import { useTranslation } from 'react-i18next';

import { Button } from '../kit/Button';

/** One single sign-on button: a named provider, or the server's one generic button. */
export interface SsoButton {
  id: string | null;
  name: string | null;
  iconUrl: string | null;
}

export function IdentityProviderButtons({
  buttons,
  onSelect,
  disabled,
}: {
  buttons: readonly SsoButton[];
  onSelect?: (id: string | null) => void;
  disabled?: boolean;
}) {
  const { t } = useTranslation();
  return (
    <div className="hv-sso-buttons">
      {buttons.map((button) => (
        <Button
          key={button.id ?? ''}
          variant="secondary"
          fullWidth
          disabled={disabled || !onSelect}
          onClick={() => onSelect?.(button.id)}
        >
          {button.iconUrl && <img className="hv-sso-icon" src={button.iconUrl} alt="" width={20} height={20} />}
          <span>{button.name ? t('welcome.continueWithIdp', { name: button.name }) : t('welcome.ssoLogin')}</span>
        </Button>
      ))}
    </div>
  );
}
