/** The card of a user, beside where they were clicked: cover, avatar, name, server and role,
 * and what the viewer may do to them in the room. */
import { autoUpdate, flip, FloatingPortal, offset, shift, useFloating } from '@floating-ui/react';
import { useQuery } from '@tanstack/react-query';
import { useAtom, useAtomValue } from 'jotai';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { useMember, useMembersInState, useProfile, useRoomSettings } from '../hooks/core_queries';
import { useAccountData } from '../hooks/live_values';
import { useClient, useOwnUserId } from '../hooks/use_client';
import { Avatar } from '../kit/Avatar';
import { Button } from '../kit/Button';
import { classNames } from '../kit/class_names';
import { CopyButton } from '../kit/CopyButton';
import { IconButton } from '../kit/IconButton';
import { IconDots, IconShieldCheck } from '../kit/icons';
import { Select } from '../kit/Select';
import { useContextMenu } from '../kit/ContextMenu';
import { userLink } from '../links/permalink';
import { roomsAtom } from '../state/rooms';
import { trustOf, NOT_TRUSTED, type Trust } from '../security/user_trust';
import type { UserTrust } from '../security/security_status';
import { AccountSwitcherButton } from '../user_settings/account/AccountSwitcher';
import { useCustomStatusOf } from '../user_settings/account/use_custom_status';
import { usePresenceOf } from './member_presence';
import { foundersOf, levelOf, moderationRights, roleKeyOf, roleLabel, ROLE_CHOICES } from './member_roles';
import { profilePopupAtom, type ProfileRequest } from './profile_state';
import { ProfileCover, useBanner } from './ProfileCover';
import { ProfileImageViewer } from './ProfileImageViewer';
import { useOwnImage, type OwnImageKind } from './use_own_image';
import { useProfileActions } from './use_profile_actions';
import { useVerifyUser } from './use_verify_user';

function localpart(userId: string): string {
  const colon = userId.indexOf(':');
  return colon < 0 ? userId : userId.slice(0, colon);
}

function homeserverOf(userId: string): string {
  const colon = userId.indexOf(':');
  return colon < 0 ? '' : userId.slice(colon + 1);
}

/** Trust is asked on opening and again when the user's trust changes; a failure counts as
 * neither verified nor verifiable. */
function useTrust(userId: string, own: boolean): Trust {
  const client = useClient();
  const trust = useQuery({
    queryKey: ['userTrust', userId],
    queryFn: async () => trustOf(await client.userTrust<UserTrust>(userId)),
    enabled: !own,
    retry: false,
    staleTime: 0,
  });
  const { refetch } = trust;
  useEffect(() => {
    if (own) return;
    const watch = client.watchTrustChanges((userIds: unknown) => {
      if (Array.isArray(userIds) && userIds.includes(userId)) void refetch();
    });
    return () => watch.cancel();
  }, [client, userId, own, refetch]);
  return trust.data ?? NOT_TRUSTED;
}

/** `onViewing` tells the popup that the media viewer is open over it. */
function ProfileCard({ request, onViewing, onClose }: { request: ProfileRequest; onViewing(viewing: boolean): void; onClose(): void }) {
  const { t } = useTranslation();
  const ownUserId = useOwnUserId();
  const { userId, roomId } = request;
  const own = userId === ownUserId;
  const member = useMember(roomId, userId);
  const viewer = useMember(roomId, ownUserId);
  const profile = useProfile(userId).data;
  const settings = useRoomSettings(roomId).data;
  const knocks = useMembersInState(roomId, 'knock').data ?? [];
  const rooms = useAtomValue(roomsAtom);
  const trust = useTrust(userId, own);
  const ignoredList = useAccountData<{ ignored_users?: Record<string, unknown> }>('m.ignored_user_list');
  const ignored = !!ignoredList?.ignored_users && Object.hasOwn(ignoredList.ignored_users, userId);
  const menu = useContextMenu();
  const displayName = member?.displayName || profile?.displayName || localpart(userId).slice(1);
  const actions = useProfileActions(userId, roomId, displayName);
  const verification = useVerifyUser(userId, onClose);
  const founders = foundersOf(settings);
  const memberLevel = member ? levelOf(member) : 0;
  const viewerLevel = viewer ? levelOf(viewer) : 0;
  const targetRole = member ? roleKeyOf(member, founders) : memberLevel;
  const [shownLevel, setShownLevel] = useState(memberLevel);
  useEffect(() => setShownLevel(memberLevel), [memberLevel]);
  const knocking = knocks.some((entry) => entry.userId === userId);
  const rights = moderationRights(viewerLevel, memberLevel, settings?.powerLevels);
  const mayChangeRole = !!roomId && !own && viewerLevel >= 100 && targetRole !== 'founder';
  const shown = usePresenceOf([userId]);
  const presence = shown.of(userId);
  const statusText = useCustomStatusOf(userId, presence.statusMsg);
  const ownAvatar = useOwnImage('avatar');
  const ownBanner = useOwnImage('banner');
  const avatarUrl = own && ownAvatar.changed !== undefined ? ownAvatar.changed : (member?.avatarUrl ?? profile?.avatarUrl ?? null);
  const banner = useBanner(userId);
  const images = { avatar: { url: avatarUrl, edit: ownAvatar }, banner: { url: banner ?? null, edit: ownBanner } };
  // Which picture the viewer shows, and which one the file chooser replaces.
  const [viewing, setShownViewing] = useState<OwnImageKind | null>(null);
  const setViewing = (value: OwnImageKind | null) => {
    setShownViewing(value);
    onViewing(value !== null);
  };
  const chooser = useRef<HTMLInputElement>(null);
  const [choosing, setChoosing] = useState<OwnImageKind>('avatar');
  const chooseFile = (kind: OwnImageKind) => {
    setChoosing(kind);
    chooser.current?.click();
  };
  const openImage = (kind: OwnImageKind) => (images[kind].url ? setViewing(kind) : own ? chooseFile(kind) : undefined);

  const moreItems = [
    rights.removeMessages && {
      label: t('profile.removeMessages'),
      danger: true,
      onClick: () => void actions.removeMessages(),
    },
    rights.kick && { label: t('room.members.kick'), danger: true, onClick: () => void actions.kick() },
    rights.ban && { label: t('room.members.ban'), danger: true, onClick: () => void actions.ban() },
  ].filter((item) => !!item);

  return (
    <div className="hv-profile" data-testid="profile-popup">
      <ProfileCover userId={userId} banner={banner} onActivate={own ? () => openImage('banner') : undefined} />
      <div className="hv-profile-top">
        <span
          className="hv-profile-avatar"
          data-testid="profile-avatar"
          title={avatarUrl ? t('profile.viewFullScreen') : own ? t('profile.chooseAvatar') : undefined}
        >
          <Avatar
            userId={userId}
            name={displayName}
            mxcUrl={avatarUrl}
            size="fill"
            presence={shown.showDots ? presence.presence : undefined}
            onClick={avatarUrl || own ? () => openImage('avatar') : undefined}
          />
        </span>
        {own && (
          <input
            ref={chooser}
            type="file"
            accept="image/*"
            hidden
            data-testid="profile-avatar-file"
            disabled={ownAvatar.busy || ownBanner.busy}
            onChange={(event) => {
              const file = event.target.files?.[0];
              event.target.value = '';
              setViewing(null);
              if (file) void images[choosing].edit.replace(file);
            }}
          />
        )}
        {viewing && images[viewing].url && (
          <ProfileImageViewer
            title={t(viewing === 'avatar' ? 'profile.avatarFile' : 'profile.bannerFile')}
            mxcUrl={images[viewing].url!}
            name={displayName}
            avatarUrl={avatarUrl}
            editable={own}
            onReplace={() => chooseFile(viewing)}
            onRemove={() => void images[viewing].edit.remove().then((removed) => removed && setViewing(null))}
            onClose={() => setViewing(null)}
          />
        )}
        <div className="hv-profile-top-actions">
          {statusText && (
            <span className="hv-profile-status" title={statusText} data-testid="profile-status">
              {statusText}
            </span>
          )}
          <CopyButton text={userLink(userId)} label={t('common.copyLink')} size="sm" variant="ghost" />
          {!own &&
            (ignored ? (
              <Button size="sm" variant="ghost" onClick={() => void actions.unignore()}>
                {t('profile.unignoreUser')}
              </Button>
            ) : (
              <Button size="sm" variant="ghost" onClick={() => void actions.ignore(rooms)}>
                {t('profile.ignoreUser')}
              </Button>
            ))}
        </div>
      </div>
      <div className="hv-profile-body">
        <div className="hv-profile-name-row">
          <h2 className="hv-profile-name">{displayName}</h2>
          {trust.verified && (
            <span className="hv-profile-badge">
              <IconShieldCheck size={14} aria-hidden="true" />
              {t('profile.verified')}
            </span>
          )}
        </div>
        <div className="hv-profile-id-row">
          <span className="hv-profile-id">{localpart(userId)}</span>
          <CopyButton text={userId} label={t('profile.copyId')} size="sm" variant="ghost" />
        </div>
        <dl className="hv-profile-info">
          <div>
            <dt>{t('profile.homeserver')}</dt>
            <dd>{homeserverOf(userId)}</dd>
          </div>
          {roomId && (
            <div>
              <dt>{t('room.members.role')}</dt>
              <dd>
                {mayChangeRole ? (
                  <Select
                    value={String(shownLevel)}
                    label={t('room.members.role')}
                    options={ROLE_CHOICES.map((choice) => ({ value: String(choice.level), label: t(choice.label) }))}
                    onChange={(value) => {
                      const previous = shownLevel;
                      const level = Number(value);
                      setShownLevel(level);
                      const label = t(ROLE_CHOICES.find((choice) => choice.level === level)!.label);
                      void actions.setRole(level, label, () => setShownLevel(previous));
                    }}
                  />
                ) : (
                  <span className="hv-profile-role" data-testid="profile-role">
                    {roleLabel(targetRole, t)}
                  </span>
                )}
              </dd>
            </div>
          )}
        </dl>
        {own && request.source === 'userpanel' && (
          <div className="hv-profile-switcher">
            <AccountSwitcherButton onLeave={onClose} />
          </div>
        )}
        {knocking && viewerLevel >= 50 && (
          <div className="hv-profile-actions">
            <Button variant="secondary" size="sm" onClick={() => void actions.knock(false)}>
              {t('room.members.reject')}
            </Button>
            <Button size="sm" onClick={() => void actions.knock(true)}>
              {t('room.members.approve')}
            </Button>
          </div>
        )}
        {!own && roomId && (
          <div className="hv-profile-actions">
            <Button size="sm" onClick={() => void actions.message()}>
              {t('profile.message')}
            </Button>
            {trust.canVerify && !trust.verified && (
              <Button size="sm" variant="secondary" loading={verification.starting} keepLabelWhileLoading onClick={verification.start}>
                {t('profile.verifyUser')}
              </Button>
            )}
            {!knocking && moreItems.length > 0 && (
              <IconButton
                label={t('common.more')}
                size="sm"
                bordered
                onClick={(event) => {
                  const rect = event.currentTarget.getBoundingClientRect();
                  menu.open(
                    moreItems,
                    { x: rect.left, y: rect.top, width: rect.width, height: rect.height },
                    'bottom-end',
                  );
                }}
              >
                <IconDots size={16} aria-hidden="true" />
              </IconButton>
            )}
          </div>
        )}
      </div>
    </div>
  );
}

/** The popup of the page's profile request, placed beside its anchor and kept inside the window. */
export function UserProfilePopup() {
  const [request, setRequest] = useAtom(profilePopupAtom);
  // While the media viewer shows the avatar, the card steps behind it and leaves Escape to it.
  const [behind, setBehind] = useState(false);
  useEffect(() => setBehind(false), [request]);
  const { refs, floatingStyles } = useFloating({
    open: !!request,
    placement: request?.placement ?? 'right-start',
    middleware: [offset(12), flip({ padding: 12 }), shift({ padding: 12 })],
    whileElementsMounted: autoUpdate,
  });
  useEffect(() => {
    if (!request) return;
    const { top, left, width, height } = request.anchorRect;
    refs.setPositionReference({
      getBoundingClientRect: () => ({
        x: left,
        y: top,
        top,
        left,
        width,
        height,
        right: left + width,
        bottom: top + height,
      }),
    });
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && !behind) setRequest(null);
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [request, refs, setRequest, behind]);
  if (!request) return null;
  return (
    <FloatingPortal>
      <div className={classNames('hv-profile-overlay', behind && 'hv-profile-behind')} onClick={() => setRequest(null)} />
      <div
        ref={refs.setFloating}
        style={floatingStyles}
        className={classNames('hv-profile-float', behind && 'hv-profile-behind')}
        role="dialog"
        aria-modal="false"
      >
        <ProfileCard
          key={`${request.userId}|${request.roomId}`}
          request={request}
          onViewing={setBehind}
          onClose={() => setRequest(null)}
        />
      </div>
    </FloatingPortal>
  );
}
