/** "Block all invites", shown only where the homeserver enforces it. */
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';

import { errorText } from '../../feedback';
import { useAccountData } from '../../hooks/live_values';
import { useClient } from '../../hooks/use_client';
import { SettingsRow, Switch } from '../../kit/Switch';
import { blocksInvites, inviteBlockingContent, inviteBlockingType } from './invite_blocking';

function InviteBlockingSwitch({ type }: { type: string }) {
  const { t } = useTranslation();
  const client = useClient();
  const current = blocksInvites(useAccountData(type));
  const [pending, setPending] = useState<boolean | null>(null);
  const [failure, setFailure] = useState<string | null>(null);

  const change = async (block: boolean) => {
    setPending(block);
    setFailure(null);
    try {
      await client.setAccountData(type, inviteBlockingContent(block));
    } catch (error) {
      setFailure(t('settings.privacy.blockInvitesFailed', { error: errorText(error) }));
    } finally {
      setPending(null);
    }
  };

  return (
    <>
      <SettingsRow label={t('settings.privacy.blockInvites')} note={t('settings.privacy.blockInvitesNote')}>
        <Switch
          checked={pending ?? current}
          disabled={pending !== null}
          label={t('settings.privacy.blockInvites')}
          onChange={(block) => void change(block)}
        />
      </SettingsRow>
      {failure && (
        <p className="hv-pref-error" role="alert">
          {failure}
        </p>
      )}
    </>
  );
}

/** The "Other" section with its one switch. */
export function InviteBlockingSection() {
  const { t } = useTranslation();
  const client = useClient();
  // Asked once while the page lives.
  const features = useQuery({
    queryKey: ['serverFeatures', 'privacyPage'],
    queryFn: () => client.serverFeatures<{ unstableFeatures?: string[] }>(),
    staleTime: Infinity,
    gcTime: 0,
    retry: false,
  });
  const type = inviteBlockingType(features.data?.unstableFeatures);
  if (!type) return null;
  return (
    <section className="hv-us-section">
      <h3 className="hv-us-section-title">{t('settings.privacy.other')}</h3>
      <InviteBlockingSwitch type={type} />
    </section>
  );
}
