import { useState, type KeyboardEvent, type MouseEvent } from 'react';

import { useMxcImage } from '../media/use_mxc_image';
import { usePreferences } from '../settings/preferences';
import { avatarColour, avatarInitial, userAvatarColour } from './avatar_colour';
import { classNames } from './class_names';
import { ProductMark } from './ProductMark';

export type AvatarSize = 'xs' | 'sm' | 'md' | 'lg' | 'xl' | 'fill';
export type Presence = 'online' | 'unavailable' | 'offline';

/** Avatar thumbnails: 64 × 64, cropped. */
const THUMBNAIL = { width: 64, height: 64, method: 'crop' } as const;

export interface AvatarProps {
  name: string;
  /** A person's avatar: the disc's colour comes from the user id, not the name. */
  userId?: string;
  mxcUrl?: string | null;
  size?: AvatarSize;
  presence?: Presence;
  onPresenceClick?: () => void;
  onClick?: () => void;
  placeholder?: 'initial' | 'logo';
}

export interface AvatarViewProps extends Omit<AvatarProps, 'mxcUrl'> {
  /** The loaded image, if any. */
  src?: string | null;
  onImageError?: () => void;
  showPresence?: boolean;
}

function activate(handler: (() => void) | undefined) {
  if (!handler) return {};
  return {
    role: 'button',
    tabIndex: 0,
    onClick: (event: MouseEvent) => {
      event.stopPropagation();
      handler();
    },
    onKeyDown: (event: KeyboardEvent) => {
      if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault();
        handler();
      }
    },
  };
}

/** An avatar drawn from what is given: the image, else a coloured disc with the initial (or the
 * product mark), and the presence dot when asked. */
export function AvatarView({
  name,
  userId,
  size = 'md',
  presence,
  onPresenceClick,
  onClick,
  placeholder = 'initial',
  src,
  onImageError,
  showPresence = true,
}: AvatarViewProps) {
  return (
    <span className={classNames('hv-avatar', `hv-avatar-${size}`)} {...activate(onClick)} aria-label={onClick ? name : undefined}>
      {src ? (
        <img className="hv-avatar-image" src={src} alt="" draggable={false} onError={onImageError} />
      ) : placeholder === 'logo' ? (
        <span className="hv-avatar-disc hv-avatar-logo">
          <ProductMark size="100%" />
        </span>
      ) : (
        <span className="hv-avatar-disc" style={{ background: userId ? userAvatarColour(userId) : avatarColour(name) }} aria-hidden="true">
          {avatarInitial(name)}
        </span>
      )}
      {presence && showPresence && (
        <span className={classNames('hv-presence-dot', `hv-presence-${presence}`)} {...activate(onPresenceClick)} />
      )}
    </span>
  );
}

/** An avatar with its image loaded through the media source; an image that fails to display is
 * fetched again once, and after a second failure the placeholder stays. The presence dot
 * follows the setting that shows presence dots. */
export function Avatar({ mxcUrl, ...rest }: AvatarProps) {
  const { src, refetch } = useMxcImage(mxcUrl, THUMBNAIL);
  const [preferences] = usePreferences();
  const [failures, setFailures] = useState<{ url: string | null | undefined; count: number }>({ url: mxcUrl, count: 0 });
  const count = failures.url === mxcUrl ? failures.count : 0;
  const onImageError = () => {
    setFailures({ url: mxcUrl, count: count + 1 });
    if (count === 0) refetch();
  };
  return (
    <AvatarView
      {...rest}
      src={count > 1 ? null : src}
      onImageError={onImageError}
      showPresence={preferences.showPresenceDots}
    />
  );
}
