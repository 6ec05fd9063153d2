import { useQuery } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';

import { useClient } from '../../hooks/use_client';
import { CopyButton } from '../../kit/CopyButton';
import { SettingsRow, Switch } from '../../kit/Switch';
import { useGlobalValue } from '../../settings/local_value';
import { AccessToken } from '../developer/AccessToken';
import { AccountDataExplorer } from '../developer/AccountDataExplorer';
import '../preference_pages.css';

/** Read as "true" by the views that reveal details in developer mode. */
const DEVELOPER_MODE_KEY = 'hv_developer_mode';

interface SessionFacts {
  accessToken?: string;
  homeserverUrl?: string;
}

function HomeserverUrl({ fallback }: { fallback: string }) {
  const { t } = useTranslation();
  const client = useClient();
  const discovered = useQuery({
    queryKey: ['wellKnownHomeserverUrl'],
    queryFn: async () => (await client.wellKnownHomeserverUrl<string | null>()) ?? null,
    retry: false,
    staleTime: 600_000,
  });
  const address = discovered.data || fallback;
  return (
    <section className="hv-us-section">
      <h3 className="hv-us-section-title">{t('settings.developer.homeserverUrl')}</h3>
      <div className="hv-pref-token">
        <code data-testid="homeserver-url">{address}</code>
        <CopyButton text={address} size="sm" />
      </div>
    </section>
  );
}

export function DeveloperPage() {
  const { t } = useTranslation();
  const client = useClient();
  const [developerMode, setDeveloperMode] = useGlobalValue<boolean>(DEVELOPER_MODE_KEY, false);
  const session = (client.session<SessionFacts | null>() ?? {}) as SessionFacts;
  return (
    <div className="hv-pref-page">
      <h2 className="hv-us-page-title">{t('settings.developer.title')}</h2>
      <section className="hv-us-section">
        <SettingsRow label={t('settings.developer.enable')} note={t('settings.developer.enableDescription')}>
          <Switch
            checked={developerMode === true}
            label={t('settings.developer.enable')}
            onChange={setDeveloperMode}
          />
        </SettingsRow>
      </section>
      {developerMode === true && (
        <>
          <AccessToken token={session.accessToken ?? ''} />
          <HomeserverUrl fallback={session.homeserverUrl ?? ''} />
          <AccountDataExplorer />
        </>
      )}
    </div>
  );
}
