/** The account page: profile and status always; password, e-mail and deactivation when the
 * server lets this program change them, or a link to the organisation's account page when the
 * account is managed there. */
import { useQuery } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';

import { openExternal } from '../../desktop/external_link';
import { useCapabilities } from '../../hooks/core_queries';
import { useClient } from '../../hooks/use_client';
import { Button } from '../../kit/Button';
import { IconExternalLink } from '../../kit/icons';
import { shell } from '../../shell';
import { DeactivateSection } from '../account/DeactivateSection';
import { EmailSection } from '../account/EmailSection';
import { PasswordSection } from '../account/PasswordSection';
import { ProfileSection } from '../account/ProfileSection';
import { StatusSection } from '../account/StatusSection';
import '../account/account.css';

/** What the server lets the page change; both allowed when the capabilities cannot be read. */
export function accountCapabilities(capabilities: Record<string, unknown> | undefined, failed: boolean) {
  if (failed) return { canChangePassword: true, canChangeThreePids: true };
  return {
    canChangePassword: capabilities?.changePassword !== false,
    canChangeThreePids: capabilities?.change3pid !== false,
  };
}

function ManagedAccount({ url }: { url: string }) {
  const { t } = useTranslation();
  return (
    <section className="hv-us-section">
      <p className="hv-us-note">{t('settings.account.externalManagement')}</p>
      <div>
        <Button variant="secondary" onClick={() => void openExternal(shell, url)}>
          {t('settings.account.manageAccount')}
          <IconExternalLink size={16} aria-hidden="true" />
        </Button>
      </div>
    </section>
  );
}

export function AccountPage() {
  const { t } = useTranslation();
  const client = useClient();
  const managementUrl = useQuery({
    queryKey: ['accountManagementUrl'],
    queryFn: () => client.accountManagementUrl<string | null>(),
    retry: false,
    staleTime: 600_000,
  });
  const capabilities = useCapabilities();
  const managed = managementUrl.data ?? null;
  const settled = !managementUrl.isPending && !capabilities.isPending;
  const allowed = accountCapabilities(capabilities.data, capabilities.isError);
  return (
    <div className="hv-us-account">
      <h2 className="hv-us-page-title">{t('settings.account.title')}</h2>
      <ProfileSection />
      <StatusSection />
      {managed ? (
        <ManagedAccount url={managed} />
      ) : (
        settled && (
          <>
            {allowed.canChangePassword && <PasswordSection />}
            {allowed.canChangeThreePids && <EmailSection />}
            <DeactivateSection />
          </>
        )
      )}
    </div>
  );
}
