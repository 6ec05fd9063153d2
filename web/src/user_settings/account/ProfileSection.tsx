/** The profile on the account page: avatar (view, replace, remove), display name, user id. */
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { errorText, useToast } from '../../feedback';
import { queryKeys } from '../../hooks/query_keys';
import { useClient, useOwnUserId } from '../../hooks/use_client';
import { Avatar } from '../../kit/Avatar';
import { Button } from '../../kit/Button';
import { CopyButton } from '../../kit/CopyButton';
import { Input } from '../../kit/Input';
import { Spinner } from '../../kit/Spinner';
import { ProfileImageViewer } from '../../room_panels/ProfileImageViewer';
import { useOwnImage } from '../../room_panels/use_own_image';
import { localpart } from '../../state/room_records';

interface OwnProfile {
  displayName?: string | null;
  avatarUrl?: string | null;
}

export function useOwnProfile() {
  const client = useClient();
  return useQuery({
    queryKey: queryKeys.ownProfile(),
    queryFn: () => client.ownProfile<OwnProfile>(),
    retry: false,
    staleTime: 60_000,
  });
}

function AvatarEditor({ name, avatarUrl }: { name: string; avatarUrl: string | null }) {
  const { t } = useTranslation();
  const userId = useOwnUserId();
  const image = useOwnImage('avatar');
  const chooser = useRef<HTMLInputElement>(null);
  const [viewing, setViewing] = useState(false);
  const shown = image.changed !== undefined ? image.changed : avatarUrl;
  const choose = () => chooser.current?.click();
  return (
    <div className="hv-account-avatar" data-testid="account-avatar" title={shown ? t('profile.viewFullScreen') : t('profile.chooseAvatar')}>
      <Avatar
        userId={userId}
        name={name}
        mxcUrl={shown}
        size="xl"
        onClick={() => (shown ? setViewing(true) : choose())}
      />
      {image.busy && (
        <span className="hv-account-avatar-busy">
          <Spinner size={24} />
        </span>
      )}
      <input
        ref={chooser}
        type="file"
        accept="image/*"
        hidden
        data-testid="account-avatar-file"
        disabled={image.busy}
        onChange={(event) => {
          const file = event.target.files?.[0];
          event.target.value = '';
          setViewing(false);
          if (file) void image.replace(file);
        }}
      />
      {viewing && shown && (
        <ProfileImageViewer
          title={t('profile.avatarFile')}
          mxcUrl={shown}
          name={name}
          avatarUrl={shown}
          editable
          onReplace={choose}
          onRemove={() => void image.remove().then((removed) => removed && setViewing(false))}
          onClose={() => setViewing(false)}
        />
      )}
    </div>
  );
}

function DisplayNameForm({ current }: { current: string }) {
  const { t } = useTranslation();
  const client = useClient();
  const userId = useOwnUserId();
  const queries = useQueryClient();
  const toast = useToast();
  const [name, setName] = useState(current);
  const [saving, setSaving] = useState(false);
  useEffect(() => setName(current), [current]);
  const trimmed = name.trim();
  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (!trimmed || trimmed === current) return;
    setSaving(true);
    try {
      await client.setDisplayName(trimmed);
      setName(trimmed);
      queries.setQueryData(queryKeys.ownProfile(), (old: OwnProfile | undefined) => ({ ...old, displayName: trimmed }));
      void queries.invalidateQueries({ queryKey: queryKeys.ownProfile() });
      void queries.invalidateQueries({ queryKey: queryKeys.profile(userId) });
    } catch (error) {
      toast.error(t('common.saveFailed', { error: errorText(error) }));
    } finally {
      setSaving(false);
    }
  };
  return (
    <form className="hv-account-field" onSubmit={(event) => void save(event)}>
      <label className="hv-us-label" htmlFor="hv-account-display-name">
        {t('settings.account.displayName')}
      </label>
      <div className="hv-account-inline">
        <Input
          id="hv-account-display-name"
          value={name}
          placeholder={t('settings.account.displayNamePlaceholder')}
          onChange={(event) => setName(event.target.value)}
        />
        <Button type="submit" loading={saving} disabled={!trimmed || trimmed === current}>
          {t('common.save')}
        </Button>
      </div>
    </form>
  );
}

export function ProfileSection() {
  const { t } = useTranslation();
  const userId = useOwnUserId();
  const profile = useOwnProfile();
  const displayName = profile.data?.displayName ?? '';
  const name = displayName || localpart(userId);
  return (
    <section className="hv-us-section hv-account-profile">
      <AvatarEditor name={name} avatarUrl={profile.data?.avatarUrl ?? null} />
      <div className="hv-account-profile-fields">
        <DisplayNameForm current={displayName} />
        <div className="hv-account-field">
          <span className="hv-us-label">{t('settings.account.username')}</span>
          <div className="hv-account-inline">
            <code className="hv-account-user-id" data-testid="account-user-id">
              {userId}
            </code>
            <CopyButton text={userId} label={t('profile.copyId')} size="sm" variant="ghost" />
          </div>
        </div>
      </div>
    </section>
  );
}
