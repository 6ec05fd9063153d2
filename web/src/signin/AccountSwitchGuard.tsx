import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { REGISTRY_KEY, useAccounts } from '../accounts';
import { Button } from '../kit/Button';
import { Dialog } from '../kit/Dialog';
import type { HalvorClient } from '../rpc';

/** How long the notice stands before the page loads again. */
export const SWITCH_RELOAD_DELAY_MS = 3_000;

/** The `active` user id of a registry text; none when it is missing or unreadable. */
export function activeOfRegistryText(text: string | null): string | null {
  if (text === null) return null;
  try {
    const active = (JSON.parse(text) as { active?: unknown } | null)?.active;
    return typeof active === 'string' ? active : null;
  } catch {
    return null;
  }
}

/** "@alice:example.org" → "alice". */
export function localPart(userId: string): string {
  const withoutAt = userId.startsWith('@') ? userId.slice(1) : userId;
  const colon = withoutAt.indexOf(':');
  return colon < 0 ? withoutAt : withoutAt.slice(0, colon);
}

export function AccountSwitchedView({ account, onReloadNow }: { account: string | null; onReloadNow(): void }) {
  const { t } = useTranslation();
  return (
    <Dialog
      open
      size="sm"
      title={account ? t('auth.accountSwitchedTitle') : t('auth.signedOutElsewhereTitle')}
      footer={<Button onClick={onReloadNow}>{t('auth.reloadNow')}</Button>}
    >
      <p>
        {account
          ? t('auth.accountSwitchedMessage', { account: localPart(account) })
          : t('auth.signedOutElsewhereMessage')}
      </p>
    </Dialog>
  );
}

/** Another window changed the active account: this page lets go of its client and loads
 * again for the account now active. */
const loadStartPage = () => window.location.replace('/');

export function AccountSwitchGuard({ client, reload = loadStartPage }: { client: HalvorClient; reload?: () => void }) {
  const { registry, sessionStore } = useAccounts();
  const userId = client.userId<string>();
  const [switchedTo, setSwitchedTo] = useState<{ account: string | null } | null>(null);

  useEffect(() => {
    const active = registry.activeUserId();
    if (active !== userId) setSwitchedTo({ account: active });
    const onStorage = (event: StorageEvent) => {
      if (event.key !== REGISTRY_KEY) return;
      const next = activeOfRegistryText(event.newValue);
      if (next !== userId) setSwitchedTo({ account: next });
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, [registry, userId]);

  const shown = switchedTo !== null;
  useEffect(() => {
    if (!shown) return;
    void sessionStore.close();
    const timer = setTimeout(reload, SWITCH_RELOAD_DELAY_MS);
    return () => clearTimeout(timer);
  }, [shown, sessionStore, reload]);

  if (!switchedTo) return null;
  return <AccountSwitchedView account={switchedTo.account} onReloadNow={reload} />;
}
