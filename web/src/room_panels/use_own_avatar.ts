/** Replacing and removing the own avatar from the own profile popup, each with its failure toast.
 * The members lists follow through the member events the server sends; the own profile is asked
 * again at once. */
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';

import { errorText, useConfirm, useToast } from '../feedback';
import { queryKeys } from '../hooks/query_keys';
import { useClient, useOwnUserId } from '../hooks/use_client';

export function useOwnAvatar() {
  const { t } = useTranslation();
  const client = useClient();
  const ownUserId = useOwnUserId();
  const toast = useToast();
  const confirm = useConfirm();
  const queries = useQueryClient();
  const [busy, setBusy] = useState(false);
  /** The avatar just set here (null once removed), shown before the member event arrives. */
  const [changed, setChanged] = useState<string | null | undefined>(undefined);

  const refresh = () => {
    void queries.invalidateQueries({ queryKey: queryKeys.ownProfile() });
    void queries.invalidateQueries({ queryKey: queryKeys.profile(ownUserId) });
  };

  const replace = async (file: File) => {
    setBusy(true);
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      setChanged(await client.setAvatar<string>(bytes, file.type || 'image/png'));
      refresh();
    } catch (error) {
      toast.error(t('profileEdit.saveFailed', { error: errorText(error) }));
    } finally {
      setBusy(false);
    }
  };

  const remove = async () => {
    const yes = await confirm({
      title: t('profileEdit.removeAvatarTitle'),
      message: t('profileEdit.removeAvatarBody'),
      confirmLabel: t('profileEdit.remove'),
      danger: true,
    });
    if (!yes) return false;
    setBusy(true);
    try {
      await client.removeAvatar();
      setChanged(null);
      refresh();
      return true;
    } catch (error) {
      toast.error(t('profileEdit.removeAvatarFailed', { error: errorText(error) }));
      return false;
    } finally {
      setBusy(false);
    }
  };

  return { busy, changed, replace, remove };
}
