/** The widgets page of the settings (developer mode): the room's widgets, each to open, edit
 * or remove, and the way to add one. */
import { useTranslation } from 'react-i18next';

import { Button } from '../kit/Button';
import { IconArrowsMaximize, IconPencil, IconTrash } from '../kit/icons';
import { IconButton } from '../kit/IconButton';

export interface RoomWidget {
  id: string;
  kind: string;
  name?: string | null;
  url: string;
  creator?: string | null;
  data?: unknown;
}

export interface WidgetsTabProps {
  widgets: RoomWidget[];
  mayModify: boolean;
  open(widget: RoomWidget): void;
  /** Opens the editor for the widget, or for a new one. */
  edit(widget: RoomWidget | null): void;
  remove(widget: RoomWidget): Promise<void>;
}

export function WidgetsTab({ widgets, mayModify, open, edit, remove }: WidgetsTabProps) {
  const { t } = useTranslation();
  return (
    <div className="hv-rs-page">
      <section className="hv-rs-section">
        <h3 className="hv-rs-heading">{t('room.settings.widgets.addedWidgets')}</h3>
        {widgets.length === 0 ? (
          <p className="hv-rs-note">{t('room.settings.widgets.noWidgets')}</p>
        ) : (
          <ul className="hv-rs-list">
            {widgets.map((widget) => {
              const name = widget.name || widget.kind;
              return (
                <li key={widget.id} className="hv-rs-list-row" data-widget-id={widget.id}>
                  <span className="hv-rs-choice-text">
                    <span className="hv-rs-member-name">{name}</span>
                    <span className="hv-rs-note hv-rs-member-name">
                      {widget.kind} · {widget.url}
                    </span>
                  </span>
                  <IconButton label={t('room.settings.widgets.open', { name })} size="sm" onClick={() => open(widget)}>
                    <IconArrowsMaximize size={16} aria-hidden="true" />
                  </IconButton>
                  {mayModify && (
                    <>
                      <IconButton label={t('room.settings.widgets.editWidget', { name })} size="sm" onClick={() => edit(widget)}>
                        <IconPencil size={16} aria-hidden="true" />
                      </IconButton>
                      <IconButton
                        label={t('room.settings.widgets.removeWidget', { name })}
                        size="sm"
                        onClick={() => void remove(widget).catch(() => undefined)}
                      >
                        <IconTrash size={16} aria-hidden="true" />
                      </IconButton>
                    </>
                  )}
                </li>
              );
            })}
          </ul>
        )}
      </section>
      {mayModify && (
        <div className="hv-rs-actions">
          <Button variant="secondary" onClick={() => edit(null)}>
            {t('room.settings.widgets.addCustomWidget')}
          </Button>
        </div>
      )}
    </div>
  );
}
