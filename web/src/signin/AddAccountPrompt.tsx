import { useTranslation } from 'react-i18next';

import { Button } from '../kit/Button';

export interface AddAccountPromptProps {
  /** The server the link names, normalised; null when it names none. */
  server: string | null;
  /** The signed-in user, who stays signed in. */
  user: string;
  onContinue(): void;
  onCancel(): void;
}

/** Asked before a link from outside opens the form to add an account over a session: says where
 * the link leads, and nothing more happens unless the person goes on. */
export function AddAccountPrompt({ server, user, onContinue, onCancel }: AddAccountPromptProps) {
  const { t } = useTranslation();
  return (
    <section className="hv-add-account-prompt" aria-labelledby="hv-add-account-title">
      <h2 id="hv-add-account-title" className="hv-sign-in-heading">
        {t('welcome.addAccountTitle')}
      </h2>
      <p>{server ? t('welcome.addAccountFromLink', { server, user }) : t('welcome.addAccountFromLinkAnyServer', { user })}</p>
      <div className="hv-add-account-actions">
        <Button variant="secondary" onClick={onCancel}>
          {t('common.cancel')}
        </Button>
        <Button onClick={onContinue} autoFocus>
          {t('settings.accounts.add')}
        </Button>
      </div>
    </section>
  );
}
