/** Replacing and removing the own avatar or banner from the own profile popup, each with its
 * failure toast. Members lists follow through the member events the server sends; the own
 * profile and banner are asked again at once. */
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';

import { errorText, useConfirm, useToast } from '../feedback';
import { queryKeys } from '../hooks/query_keys';
import { useClient, useOwnUserId } from '../hooks/use_client';

export type OwnImageKind = 'avatar' | 'banner';

const TEXTS = {
  avatar: {
    saveFailed: 'common.saveFailed',
    removeTitle: 'common.removeAvatar',
    removeBody: 'common.removeAvatarConfirm',
    removeFailed: 'common.removeAvatarFailed',
  },
  banner: {
    saveFailed: 'profile.bannerSaveFailed',
    removeTitle: 'profile.removeBanner',
    removeBody: 'profile.removeBannerConfirm',
    removeFailed: 'profile.bannerRemoveFailed',
  },
} as const;

export const bannerQueryKey = (userId: string) => ['banner', userId] as const;

export function useOwnImage(kind: OwnImageKind) {
  const { t } = useTranslation();
  const client = useClient();
  const ownUserId = useOwnUserId();
  const toast = useToast();
  const confirm = useConfirm();
  const queries = useQueryClient();
  const texts = TEXTS[kind];
  const [busy, setBusy] = useState(false);
  /** The avatar just set here (null once removed), shown before the member event arrives. */
  const [changed, setChanged] = useState<string | null | undefined>(undefined);

  const refresh = () => {
    void queries.invalidateQueries({ queryKey: queryKeys.ownProfile() });
    void queries.invalidateQueries({ queryKey: queryKeys.profile(ownUserId) });
    void queries.invalidateQueries({ queryKey: bannerQueryKey(ownUserId) });
  };

  const replace = async (file: File) => {
    setBusy(true);
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const type = file.type || 'image/png';
      if (kind === 'avatar') setChanged(await client.setAvatar<string>(bytes, type));
      else await client.setBanner(bytes, type);
      refresh();
    } catch (error) {
      toast.error(t(texts.saveFailed, { error: errorText(error) }));
    } finally {
      setBusy(false);
    }
  };

  /** Asks first; answers whether the image is gone. */
  const remove = async () => {
    const yes = await confirm({
      title: t(texts.removeTitle),
      message: t(texts.removeBody),
      confirmLabel: t('mediaLightbox.remove'),
      danger: true,
    });
    if (!yes) return false;
    setBusy(true);
    try {
      if (kind === 'avatar') await client.removeAvatar();
      else await client.setBanner(null, null);
      setChanged(null);
      refresh();
      return true;
    } catch (error) {
      toast.error(t(texts.removeFailed, { error: errorText(error) }));
      return false;
    } finally {
      setBusy(false);
    }
  };

  return { busy, changed, replace, remove };
}
