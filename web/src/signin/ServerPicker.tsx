import { useTranslation } from 'react-i18next';

import { Button } from '../kit/Button';
import { Input } from '../kit/Input';
import { Select } from '../kit/Select';
import type { ServerChoice } from './server_choice';
import { CUSTOM_SERVER } from './suggested_servers';

/** The choice of homeserver: a suggested one or a typed address. */
export function ServerPicker({ server, locked }: { server: ServerChoice; locked?: boolean }) {
  const { t } = useTranslation();
  const options = [
    ...server.suggestions.map((name) => ({ value: name, label: name })),
    { value: CUSTOM_SERVER, label: t('welcome.customServer') },
  ];
  return (
    <div className="hv-server-picker">
      <span className="hv-field-label">{t('welcome.server')}</span>
      <Select
        value={server.choice}
        options={options}
        onChange={server.setChoice}
        label={t('welcome.server')}
        disabled={locked}
      />
      {server.choice === CUSTOM_SERVER && (
        <Input
          label={t('welcome.serverUrl')}
          value={server.customAddress}
          placeholder="example.org"
          autoComplete="url"
          spellCheck={false}
          disabled={locked}
          onChange={(event) => server.setCustomAddress(event.target.value)}
          onBlur={server.retry}
        />
      )}
      {server.held && (
        <div className="hv-server-linked" role="note">
          <p>{t('welcome.linkedServer', { server: server.address })}</p>
          <Button variant="secondary" size="sm" onClick={server.continueWithServer}>
            {t('welcome.checkServer')}
          </Button>
        </div>
      )}
    </div>
  );
}
