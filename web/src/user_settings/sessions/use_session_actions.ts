/** Renaming and removing sessions: one action at a time, removals behind the account's
 * re-authentication panel. */
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';

import { openExternal } from '../../desktop/external_link';
import { errorText, useConfirm, useToast } from '../../feedback';
import { useClient } from '../../hooks/use_client';
import { useRecoveryActions } from '../../recovery/use_recovery_actions';
import { shell } from '../../shell';
import { UnsupportedAuthMethod, type UiaOutcome } from '../account/reauthentication';
import { useReauthFlow } from '../account/use_reauth_flow';
import { removableDeviceIds, type SessionRow } from './session_rows';
import { OWN_DEVICES_KEY } from './use_sessions';

/** The devices whose action is running. */
export type RunningAction = { deviceIds: string[] } | null;

export function useSessionActions(rows: readonly SessionRow[]) {
  const { t } = useTranslation();
  const client = useClient();
  const queries = useQueryClient();
  const recovery = useRecoveryActions();
  const confirm = useConfirm();
  const toast = useToast();
  const { flow, panel } = useReauthFlow();
  const [running, setRunning] = useState<RunningAction>(null);

  const reload = () => queries.invalidateQueries({ queryKey: OWN_DEVICES_KEY });

  const rename = async (row: SessionRow, name: string): Promise<boolean> => {
    setRunning({ deviceIds: [row.deviceId] });
    try {
      await client.renameDevice(row.deviceId, name);
      await reload();
      return true;
    } catch (failure) {
      toast.error(t('settings.sessions.renameSessionFailed'), { duration: 6000 });
      console.warn('renaming a session failed:', errorText(failure));
      return false;
    } finally {
      setRunning(null);
    }
  };

  /** A device whose account is managed elsewhere is removed on that page; a failure to ask
   * reads as none. */
  const managementUrl = async (deviceId: string): Promise<string | null> => {
    try {
      return (await client.deviceManagementUrl<string | null>(deviceId)) ?? null;
    } catch {
      return null;
    }
  };

  const remove = async (chosen: readonly SessionRow[]) => {
    let deviceIds: string[];
    try {
      deviceIds = removableDeviceIds(
        chosen.map((row) => row.deviceId),
        rows,
      );
    } catch (failure) {
      toast.error(errorText(failure));
      return;
    }
    if (!deviceIds.length) return;
    const names = chosen.map((row) => row.displayName).join(', ');
    const yes = await confirm({
      title: t('settings.sessions.removeSession'),
      message: t('settings.sessions.removeSessionConfirm', { name: names }),
      confirmLabel: t('settings.sessions.remove'),
      danger: true,
    });
    if (!yes) return;
    setRunning({ deviceIds });
    try {
      const url = deviceIds.length === 1 ? await managementUrl(deviceIds[0]) : null;
      if (url) {
        await openExternal(shell, url);
        toast.info(t('settings.sessions.accountManagementOpened'));
        return;
      }
      const result = await flow.run((auth) => client.deleteDevicesWithAuth<UiaOutcome>(deviceIds, auth));
      if (result === 'done') {
        toast.success(t('settings.sessions.sessionRemoved'));
        await reload();
      }
    } catch (failure) {
      if (failure instanceof UnsupportedAuthMethod) toast.error(t('settings.sessions.sessionNotSupported'));
      else toast.error(t('settings.sessions.removeSessionFailed', { error: errorText(failure) }));
    } finally {
      setRunning(null);
    }
  };

  const signOut = () => void recovery.signOut();

  return { rename, remove, signOut, running, flow, panel, reload };
}
