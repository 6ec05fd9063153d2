/** What the window can do for push to talk: a note when only the focused window hears the key,
 * and a way to grant the shell keyboard monitoring when it asks for that. */
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { Button } from '../../kit/Button';

/** "browser": no system-wide key here; "needsPermission": the shell may not monitor keys yet. */
type PushToTalkReach = 'checking' | 'browser' | 'needsPermission' | 'systemWide';

/** Registers the key with the shell and reads its answer: a shell that cannot watch keys
 * system-wide answers "unsupported" (or fails), and then only the focused window hears it. */
async function reachOf(code: string): Promise<PushToTalkReach> {
  const desktop = window.desktopAPI;
  if (!desktop?.setPushToTalkKey || !desktop.getPushToTalkPermission) return 'browser';
  try {
    if (code !== '' && (await desktop.setPushToTalkKey(code)) !== 'active') return 'browser';
    return (await desktop.getPushToTalkPermission()) ? 'systemWide' : 'needsPermission';
  } catch {
    return 'browser';
  }
}

function usePushToTalkReach(code: string): [PushToTalkReach, () => Promise<void>] {
  const [reach, setReach] = useState<PushToTalkReach>('checking');
  useEffect(() => {
    let live = true;
    void reachOf(code).then((answer) => live && setReach(answer));
    return () => {
      live = false;
    };
  }, [code]);
  const grant = async () => {
    try {
      const permitted = await window.desktopAPI!.requestPushToTalkPermission();
      setReach(permitted ? 'systemWide' : 'needsPermission');
    } catch {
      setReach('browser');
    }
  };
  return [reach, grant];
}

/** Takes the key off the shell again (push to talk turned off). */
export function unregisterPushToTalk(): void {
  window.desktopAPI?.setPushToTalkKey?.(null).catch(() => undefined);
}

export function PushToTalkNotes({ code }: { code: string }) {
  const { t } = useTranslation();
  const [reach, grant] = usePushToTalkReach(code);
  if (reach === 'browser') return <p className="hv-pref-note" data-testid="ptt-note">{t('settings.keybinds.pushToTalkBrowserHint')}</p>;
  if (reach !== 'needsPermission') return null;
  return (
    <div className="hv-pref-permission" data-testid="ptt-permission">
      <span>{t('settings.keybinds.pushToTalkPermission')}</span>
      <Button variant="secondary" size="sm" onClick={() => void grant()}>
        {t('settings.keybinds.pushToTalkGrant')}
      </Button>
    </div>
  );
}
