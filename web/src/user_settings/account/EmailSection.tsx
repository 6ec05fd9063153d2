/** The account's e-mail addresses: listed, removed after a question, and added in two steps
 * (the server mails a code, the code comes back here), with re-authentication when asked. */
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { errorText, useConfirm, useToast } from '../../feedback';
import { useClient } from '../../hooks/use_client';
import { Button } from '../../kit/Button';
import { IconButton } from '../../kit/IconButton';
import { IconTrash } from '../../kit/icons';
import { Input } from '../../kit/Input';
import { Spinner } from '../../kit/Spinner';
import { makeClientSecret } from '../../signin/client_secret';
import { guardedFailureText } from './guarded_failure';
import { ReauthPanel } from './ReauthPanel';
import type { UiaOutcome } from './reauthentication';
import { useReauthFlow } from './use_reauth_flow';

interface ThirdPartyId {
  medium: string;
  address: string;
}

const EMAILS_KEY = ['emailAddresses'] as const;

function EmailList() {
  const { t } = useTranslation();
  const client = useClient();
  const queries = useQueryClient();
  const confirm = useConfirm();
  const toast = useToast();
  const listed = useQuery({
    queryKey: EMAILS_KEY,
    queryFn: () => client.emailAddresses<ThirdPartyId[]>(),
    retry: false,
  });
  const emails = (listed.data ?? []).filter((id) => id.medium === 'email');
  const remove = async (address: string) => {
    const yes = await confirm({
      title: t('settings.account.removeEmail'),
      message: t('settings.account.removeEmailConfirm', { email: address }),
      confirmLabel: t('settings.account.removeEmail'),
      danger: true,
    });
    if (!yes) return;
    try {
      await client.removeEmail(address);
      toast.success(t('settings.account.emailRemoved'));
    } catch (error) {
      toast.error(t('settings.account.removeEmailFailed', { error: errorText(error) }));
    }
    void queries.invalidateQueries({ queryKey: EMAILS_KEY });
  };
  if (listed.isPending) return <Spinner />;
  if (listed.isError) return <p className="hv-us-error">{errorText(listed.error)}</p>;
  if (emails.length === 0) return <p className="hv-us-note">{t('settings.account.noEmails')}</p>;
  return (
    <ul className="hv-account-emails" data-testid="account-emails">
      {emails.map((email) => (
        <li key={email.address} className="hv-account-email">
          <span className="hv-account-email-address">{email.address}</span>
          <IconButton label={t('settings.account.removeEmail')} size="sm" onClick={() => void remove(email.address)}>
            <IconTrash size={16} aria-hidden="true" />
          </IconButton>
        </li>
      ))}
    </ul>
  );
}

export function EmailSection() {
  const { t } = useTranslation();
  const client = useClient();
  const queries = useQueryClient();
  const toast = useToast();
  const { flow, panel } = useReauthFlow();
  // One secret for every validation of this opening of the page.
  const [clientSecret] = useState(() => makeClientSecret());
  const [address, setAddress] = useState('');
  const [sessionId, setSessionId] = useState<string | null>(null);
  const [code, setCode] = useState('');
  const [failure, setFailure] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const reset = () => {
    setAddress('');
    setCode('');
    setSessionId(null);
    setFailure(null);
  };

  const requestCode = async (event: FormEvent) => {
    event.preventDefault();
    const trimmed = address.trim();
    if (!trimmed) return;
    setFailure(null);
    setBusy(true);
    try {
      setSessionId(await client.requestEmailToken<string>(trimmed, clientSecret, 1));
    } catch (error) {
      setFailure(errorText(error));
    } finally {
      setBusy(false);
    }
  };

  const verify = async (event: FormEvent) => {
    event.preventDefault();
    if (!sessionId) return;
    const typed = code.trim();
    setFailure(null);
    setBusy(true);
    try {
      // The code goes with the first call only; the repeated calls carry the answer instead.
      const result = await flow.run((auth) =>
        client.addEmailWithAuth<UiaOutcome>(clientSecret, sessionId, auth ? null : typed || null, auth),
      );
      if (result === 'done') {
        reset();
        toast.success(t('settings.account.emailAdded'));
        void queries.invalidateQueries({ queryKey: EMAILS_KEY });
      }
    } catch (error) {
      setFailure(guardedFailureText(error, t));
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="hv-us-section" aria-label={t('settings.account.emailTitle')}>
      <h3 className="hv-us-section-title">{t('settings.account.emailTitle')}</h3>
      <EmailList />
      {panel ? (
        <ReauthPanel panel={panel} flow={flow} actionLabel={t('settings.account.verify')} />
      ) : sessionId ? (
        <form className="hv-account-form" onSubmit={(event) => void verify(event)}>
          <p className="hv-us-note">{t('settings.account.checkEmail')}</p>
          <Input
            label={t('settings.account.validationCode')}
            value={code}
            autoComplete="one-time-code"
            autoFocus
            onChange={(event) => setCode(event.target.value)}
          />
          {failure && (
            <p className="hv-us-error" role="alert">
              {failure}
            </p>
          )}
          <div className="hv-us-actions">
            <Button type="button" variant="secondary" disabled={busy} onClick={reset}>
              {t('common.cancel')}
            </Button>
            <Button type="submit" loading={busy}>
              {t('settings.account.verify')}
            </Button>
          </div>
        </form>
      ) : (
        <form className="hv-account-form" onSubmit={(event) => void requestCode(event)}>
          <div className="hv-account-inline">
            <Input
              type="email"
              aria-label={t('settings.account.emailPlaceholder')}
              placeholder={t('settings.account.emailPlaceholder')}
              value={address}
              onChange={(event) => setAddress(event.target.value)}
            />
            <Button type="submit" variant="secondary" loading={busy} disabled={!address.trim()}>
              {t('settings.account.addEmail')}
            </Button>
          </div>
          {failure && (
            <p className="hv-us-error" role="alert">
              {failure}
            </p>
          )}
        </form>
      )}
    </section>
  );
}
