/** The session's access token: masked until asked for, and copyable. It never goes into a log
 * or into the page's stored values. */
import { useState } from 'react';
import { useTranslation } from 'react-i18next';

import { CopyButton } from '../../kit/CopyButton';
import { IconButton } from '../../kit/IconButton';
import { IconEye, IconEyeOff } from '../../kit/icons';

const MASK = '•'.repeat(32);

export function AccessToken({ token }: { token: string }) {
  const { t } = useTranslation();
  const [shown, setShown] = useState(false);
  return (
    <section className="hv-us-section">
      <h3 className="hv-us-section-title">{t('settings.developer.accessToken')}</h3>
      <p className="hv-pref-warning">{t('settings.developer.accessTokenWarning')}</p>
      <div className="hv-pref-token">
        <code data-testid="access-token">{shown ? token : MASK}</code>
        <IconButton
          label={shown ? t('common.hide') : t('common.show')}
          aria-pressed={shown}
          bordered
          onClick={() => setShown(!shown)}
        >
          {shown ? <IconEyeOff size={16} /> : <IconEye size={16} />}
        </IconButton>
        <CopyButton text={token} size="sm" />
      </div>
    </section>
  );
}
