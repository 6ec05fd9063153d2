/** The status on the account page: the online status choice and the custom status. */
import { useSetAtom } from 'jotai';
import { useTranslation } from 'react-i18next';

import { usePresenceSupported } from '../../hooks/core_queries';
import { useOwnUserId } from '../../hooks/use_client';
import { Button } from '../../kit/Button';
import { Select } from '../../kit/Select';
import { PRESENCE_OVERRIDE_KEY } from '../../settings/own_presence';
import type { PresenceChoice } from '../../settings/own_presence';
import { useAccountValue } from '../../settings/local_value';
import { customStatusDialogOpenAtom } from './custom_status_open';
import { useOwnCustomStatus } from './use_custom_status';

const CHOICES = [
  ['auto', 'presence.auto'],
  ['online', 'presence.online'],
  ['unavailable', 'presence.away'],
  ['offline', 'presence.offline'],
] as const satisfies readonly (readonly [PresenceChoice, string])[];

export function StatusSection() {
  const { t } = useTranslation();
  const userId = useOwnUserId();
  const supported = usePresenceSupported();
  const [choice, setChoice] = useAccountValue<PresenceChoice>(PRESENCE_OVERRIDE_KEY, 'auto', userId || null);
  const own = useOwnCustomStatus();
  const openDialog = useSetAtom(customStatusDialogOpenAtom);
  return (
    <section className="hv-us-section">
      <h3 className="hv-us-section-title">{t('status.title')}</h3>
      <div className="hv-us-row">
        <div className="hv-us-row-text">
          <span className="hv-us-label">{t('presence.title')}</span>
          {!supported && <p className="hv-us-note">{t('presence.unsupported')}</p>}
        </div>
        <div className="hv-us-control hv-account-select">
          <Select
            value={choice}
            label={t('presence.title')}
            disabled={!supported}
            options={CHOICES.map(([value, key]) => ({ value, label: t(key) }))}
            onChange={setChoice}
          />
        </div>
      </div>
      <div className="hv-us-row">
        <div className="hv-us-row-text">
          <span className="hv-us-label">{t('status.customStatus')}</span>
          <p className="hv-us-note" data-testid="account-custom-status">
            {own.status?.text ?? t('status.none')}
          </p>
        </div>
        <div className="hv-us-control">
          {own.status && (
            <Button variant="ghost" size="sm" onClick={() => void own.clear()}>
              {t('status.clearStatus')}
            </Button>
          )}
          <Button variant="secondary" size="sm" onClick={() => openDialog(true)}>
            {own.status ? t('status.editCustomStatus') : t('status.setCustomStatus')}
          </Button>
        </div>
      </div>
    </section>
  );
}
