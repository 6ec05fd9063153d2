/** What a settings page shows while this version does not offer it yet. */
import { useTranslation } from 'react-i18next';

export function PendingPage() {
  const { t } = useTranslation();
  return <p className="hv-us-pending">{t('common.notAvailableYet')}</p>;
}
