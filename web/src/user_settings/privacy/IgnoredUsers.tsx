/** The ignored users, each with a way to stop ignoring them. */
import { useTranslation } from 'react-i18next';

import { errorText, useConfirm, useToast } from '../../feedback';
import { useProfile } from '../../hooks/core_queries';
import { useClient } from '../../hooks/use_client';
import { Avatar } from '../../kit/Avatar';
import { Button } from '../../kit/Button';
import { Spinner } from '../../kit/Spinner';
import { localpart } from '../../state/room_records';
import { useIgnoredUsers } from './use_ignored_users';

function IgnoredUserRow({ userId }: { userId: string }) {
  const { t } = useTranslation();
  const client = useClient();
  const confirm = useConfirm();
  const toast = useToast();
  const profile = useProfile(userId);
  const name = profile.data?.displayName || localpart(userId);

  const unignore = async () => {
    const agreed = await confirm({
      title: t('profile.unignoreUserConfirmTitle', { name }),
      message: t('profile.unignoreUserConfirmBody'),
    });
    if (!agreed) return;
    try {
      await client.unignoreUser(userId);
    } catch (error) {
      toast.error(t('settings.privacy.unignoreFailed', { error: errorText(error) }));
      return;
    }
    // Messages the ignore hid were never kept; only a fresh start fetches them again.
    const reload = await confirm({
      title: t('profile.unignoreReloadTitle'),
      message: t('profile.unignoreReloadBody'),
      confirmLabel: t('profile.unignoreReloadConfirm'),
    });
    if (reload) window.location.reload();
  };

  return (
    <li className="hv-pref-user" data-user-id={userId}>
      <Avatar name={name} userId={userId} mxcUrl={profile.data?.avatarUrl ?? null} size="sm" />
      <span className="hv-pref-user-text">
        <span className="hv-pref-user-name">{name}</span>
        <span className="hv-pref-user-id">{userId}</span>
      </span>
      <Button variant="secondary" size="sm" onClick={() => void unignore()}>
        {t('profile.unignoreUser')}
      </Button>
    </li>
  );
}

export function IgnoredUsers() {
  const { t } = useTranslation();
  const ids = useIgnoredUsers();
  if (ids === null) return <Spinner />;
  if (ids.length === 0) return <p className="hv-pref-empty">{t('settings.privacy.noIgnoredUsers')}</p>;
  return (
    <ul className="hv-pref-list" data-testid="ignored-users">
      {ids.map((id) => (
        <IgnoredUserRow key={id} userId={id} />
      ))}
    </ul>
  );
}
