/** The cover of a profile card: the user's banner, a neutral surface while it loads, and without
 * one a gradient from the user's colour. On the own card it is a button that changes the banner. */
import { useQuery } from '@tanstack/react-query';
import type { KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { useClient } from '../hooks/use_client';
import { userAvatarHue } from '../kit/avatar_colour';
import { classNames } from '../kit/class_names';
import { useMxcImage } from '../media/use_mxc_image';
import { bannerQueryKey } from './use_own_image';

const BANNER_SIZE = { width: 800, height: 260, method: 'scale' } as const;

/** The user's banner: undefined while asked, null without one or when it cannot be read. */
export function useBanner(userId: string): string | null | undefined {
  const client = useClient();
  const banner = useQuery({
    queryKey: bannerQueryKey(userId),
    queryFn: () => client.banner<string | null>(userId).catch(() => null),
    staleTime: 60_000,
    retry: false,
  });
  return banner.data;
}

export function ProfileCover({ userId, banner, onActivate }: { userId: string; banner: string | null | undefined; onActivate?(): void }) {
  const { t } = useTranslation();
  const { src } = useMxcImage(banner, BANNER_SIZE);
  const hue = userAvatarHue(userId);
  const gradient = banner === null ? `linear-gradient(135deg, hsl(${hue} 55% 45%), hsl(${(hue + 40) % 360} 60% 30%))` : undefined;
  const onKeyDown = (event: KeyboardEvent) => {
    if (onActivate && (event.key === 'Enter' || event.key === ' ')) {
      event.preventDefault();
      onActivate();
    }
  };
  return (
    <div
      className={classNames('hv-profile-cover', onActivate && 'hv-profile-cover-button')}
      style={gradient ? { background: gradient } : undefined}
      data-testid="profile-cover"
      {...(onActivate && {
        role: 'button',
        tabIndex: 0,
        'aria-label': t('profile.changeBanner'),
        title: t('profile.changeBanner'),
        onClick: onActivate,
        onKeyDown,
      })}
    >
      {banner && src && <img className="hv-profile-banner" src={src} alt="" draggable={false} />}
    </div>
  );
}
