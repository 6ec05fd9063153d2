import { useTranslation } from 'react-i18next';

import { Button } from '../kit/Button';
import type { SsoSignIn } from './use_sso_sign_in';

/** One single sign-on button: a named provider, or the server's one generic button. */
export interface SsoButton {
  id: string | null;
  name: string | null;
  iconUrl: string | null;
}

/** The single sign-on buttons. While a sign-in waits in the browser, its button says so, the
 * others rest, and the person can stop waiting; a failed sign-in's reason shows below. */
export function IdentityProviderButtons({
  buttons,
  sso,
  disabled,
}: {
  buttons: readonly SsoButton[];
  /** Without it the buttons show but are disabled. */
  sso?: SsoSignIn;
  disabled?: boolean;
}) {
  const { t } = useTranslation();
  const waiting = sso?.waiting ?? null;
  return (
    <div className="hv-sso-buttons">
      {buttons.map((button) => {
        const isWaiting = waiting !== null && waiting.id === button.id;
        return (
          <Button
            key={button.id ?? ''}
            variant="secondary"
            fullWidth
            disabled={disabled || !sso || waiting !== null}
            loading={isWaiting}
            keepLabelWhileLoading
            onClick={() => sso?.start(button.id)}
          >
            {isWaiting ? (
              t('welcome.redirecting')
            ) : (
              <>
                {button.iconUrl && <img className="hv-sso-icon" src={button.iconUrl} alt="" width={20} height={20} />}
                <span>{button.name ? t('welcome.continueWithIdp', { name: button.name }) : t('welcome.ssoLogin')}</span>
              </>
            )}
          </Button>
        );
      })}
      <BrowserSignInState sso={sso} />
    </div>
  );
}

/** While a browser sign-in waits: the hint to finish it in the browser and the way to stop
 * waiting; after a failed one, its reason. */
export function BrowserSignInState({ sso }: { sso?: SsoSignIn }) {
  const { t } = useTranslation();
  return (
    <>
      {sso?.waiting && (
        <div className="hv-sso-waiting" role="status">
          <span>{t('welcome.finishInBrowser')}</span>
          <button type="button" className="hv-link-button" onClick={sso.cancel}>
            {t('common.cancel')}
          </button>
        </div>
      )}
      {sso?.error && (
        <p className="hv-sign-in-error" role="alert">
          {sso.error}
        </p>
      )}
    </>
  );
}

/** The button that starts a browser sign-in through the homeserver's OAuth server: while it
 * waits it says so and rests. Without `onClick` it shows but is disabled. */
export function OAuthSignInButton({ sso, label, onClick }: { sso?: SsoSignIn; label: string; onClick?(): void }) {
  const { t } = useTranslation();
  const waiting = Boolean(sso?.waiting);
  return (
    <Button fullWidth size="lg" disabled={!onClick || waiting} loading={waiting} keepLabelWhileLoading onClick={onClick}>
      {waiting ? t('welcome.redirecting') : label}
    </Button>
  );
}
