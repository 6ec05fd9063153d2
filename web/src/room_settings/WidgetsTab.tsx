/** The widgets page of the settings (developer mode): the room's widgets, adding a web page
 * as a widget, and removing one. */
import { useId, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { Button } from '../kit/Button';
import { IconTrash } from '../kit/icons';
import { IconButton } from '../kit/IconButton';
import { Input } from '../kit/Input';

export interface RoomWidget {
  id: string;
  kind: string;
  name?: string | null;
  url: string;
}

export interface WidgetsTabProps {
  widgets: RoomWidget[];
  mayModify: boolean;
  add(name: string, url: string): Promise<void>;
  remove(widget: RoomWidget): Promise<void>;
}

/** Only web pages may become widgets. */
export function isWebAddress(text: string): boolean {
  try {
    const url = new URL(text.trim());
    return url.protocol === 'https:' || url.protocol === 'http:';
  } catch {
    return false;
  }
}

export function WidgetsTab({ widgets, mayModify, add, remove }: WidgetsTabProps) {
  const { t } = useTranslation();
  const id = useId();
  const [name, setName] = useState('');
  const [url, setUrl] = useState('');
  const [busy, setBusy] = useState(false);
  const valid = name.trim() !== '' && isWebAddress(url);
  const submit = async () => {
    setBusy(true);
    try {
      await add(name.trim(), url.trim());
      setName('');
      setUrl('');
    } catch {
      // Shown by the action; the fields keep what was typed.
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="hv-rs-page">
      <section className="hv-rs-section">
        <h3 className="hv-rs-heading">{t('roomSettings.widgets.added')}</h3>
        {widgets.length === 0 ? (
          <p className="hv-rs-note">{t('roomSettings.widgets.none')}</p>
        ) : (
          <ul className="hv-rs-list">
            {widgets.map((widget) => (
              <li key={widget.id} className="hv-rs-list-row">
                <span className="hv-rs-choice-text">
                  <span className="hv-rs-member-name">{widget.name || widget.kind}</span>
                  <span className="hv-rs-note">
                    {widget.kind} · {widget.url}
                  </span>
                </span>
                {mayModify && (
                  <IconButton
                    label={t('roomSettings.widgets.remove', { name: widget.name || widget.kind })}
                    size="sm"
                    onClick={() => void remove(widget).catch(() => undefined)}
                  >
                    <IconTrash size={16} aria-hidden="true" />
                  </IconButton>
                )}
              </li>
            ))}
          </ul>
        )}
      </section>
      {mayModify && (
        <form
          className="hv-rs-section"
          onSubmit={(event) => {
            event.preventDefault();
            if (valid) void submit();
          }}
        >
          <h3 className="hv-rs-heading">{t('roomSettings.widgets.add')}</h3>
          <Input id={`${id}-name`} label={t('roomSettings.widgets.name')} value={name} disabled={busy} onChange={(event) => setName(event.target.value)} />
          <Input
            id={`${id}-url`}
            label={t('roomSettings.widgets.url')}
            placeholder="https://"
            value={url}
            disabled={busy}
            error={url.trim() && !isWebAddress(url) ? t('roomSettings.widgets.webOnly') : undefined}
            onChange={(event) => setUrl(event.target.value)}
          />
          <div className="hv-rs-actions">
            <Button type="submit" disabled={!valid || busy} loading={busy}>
              {t('roomSettings.widgets.add')}
            </Button>
          </div>
        </form>
      )}
    </div>
  );
}
