/** The title bar's reminder that this session's encryption needs attention: set it up, or
 * verify this session. */
import { useAtomValue } from 'jotai';
import { useTranslation } from 'react-i18next';

import { IconAlertTriangle } from '../kit/icons';
import { useOpenUserSettings } from '../user_settings/open_state';
import { securityStatusAtom } from './security_status';
import { useGateCase } from './VerifySessionGate';

export function SecurityShortcut() {
  const { t } = useTranslation();
  const { status } = useAtomValue(securityStatusAtom);
  const openSettings = useOpenUserSettings();
  // While the gate covers the window, it is the way on.
  const { gate } = useGateCase();
  if (gate || (status !== 'no-identity' && status !== 'unverified')) return null;
  const label = status === 'no-identity' ? t('verifySession.setupButton') : t('verifySession.title');
  return (
    <button
      type="button"
      className="hv-security-shortcut"
      title={label}
      data-testid="security-shortcut"
      onClick={() => openSettings(status === 'no-identity' ? 'encryption' : 'sessions')}
    >
      <IconAlertTriangle size={14} aria-hidden="true" />
      <span>{label}</span>
    </button>
  );
}
