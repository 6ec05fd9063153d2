import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { IconDownload } from '../kit/icons';
import { useNewerPageDeployed } from './deployed_version';

/** Whether the shell has a downloaded update waiting: told by its event, or by asking once. */
function useDesktopUpdateReady(): boolean {
  const [ready, setReady] = useState(false);
  useEffect(() => {
    let live = true;
    window.desktopAPI?.onUpdateDownloaded?.(() => {
      if (live) setReady(true);
    });
    return () => {
      live = false;
    };
  }, []);
  return ready;
}

/** The title bar's offer of a newer version: installs the desktop update the shell downloaded,
 * or loads the newer page the server offers. Hidden while there is neither. */
export function UpdateButton() {
  const { t } = useTranslation();
  const desktopReady = useDesktopUpdateReady();
  const newerPage = useNewerPageDeployed();
  if (!desktopReady && !newerPage) return null;
  const update = () => {
    if (desktopReady && window.desktopAPI) void window.desktopAPI.installUpdate().catch(() => {});
    else window.location.reload();
  };
  return (
    <button type="button" className="hv-update-button" onClick={update}>
      <IconDownload size={14} aria-hidden="true" />
      <span>{t('update.action')}</span>
    </button>
  );
}
