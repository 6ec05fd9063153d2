/** A room widget opened in a sandboxed frame, after the person agreed to load its site. The
 * widget API answers the page only from the widget's own frame and origin, and grants it no
 * capabilities. */
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { errorText } from '../feedback';
import { useClient } from '../hooks/use_client';
import { Button } from '../kit/Button';
import { Dialog } from '../kit/Dialog';
import { Spinner } from '../kit/Spinner';
import { guardWidgetMessages, hasWidgetConsent, mayFrame, rememberWidgetConsent, widgetOrigin, widgetTheme } from './widget_open';
import type { RoomWidget } from './WidgetsTab';

export interface WidgetFrameProps {
  roomId: string;
  widget: RoomWidget;
  userId: string;
  onClose(): void;
}

export function WidgetFrame({ roomId, widget, userId, onClose }: WidgetFrameProps) {
  const { t, i18n } = useTranslation();
  const client = useClient();
  const origin = widgetOrigin(widget.url, window.location.origin);
  const [agreed, setAgreed] = useState(() => origin !== null && hasWidgetConsent(userId, roomId, widget.id, origin));
  const [address, setAddress] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(
    origin === null ? t('room.settings.widgets.notWebPage') : mayFrame(origin) ? null : t('room.settings.widgets.notSecure'),
  );
  const frame = useRef<HTMLIFrameElement>(null);
  const name = widget.name || widget.kind;

  useEffect(() => {
    if (!agreed || !origin || problem) return;
    let live = true;
    client
      .widgetUrl<string>(roomId, widget, widgetTheme(), i18n.language)
      .then((filled) => {
        if (!live) return;
        // Filling in the template must not move the widget to a site the person did not agree to.
        if (widgetOrigin(filled, window.location.origin) !== origin) setProblem(t('room.settings.widgets.notWebPage'));
        else setAddress(filled);
      })
      .catch((error: unknown) => live && setProblem(t('room.settings.widgets.openFailed', { error: errorText(error) })));
    return () => {
      live = false;
    };
  }, [agreed, origin, problem, client, roomId, widget, i18n.language, t]);

  useEffect(() => {
    const element = frame.current;
    if (!address || !origin || !element) return;
    const unguard = guardWidgetMessages(element, widget.id, origin);
    let stop = () => undefined as void;
    let live = true;
    void import('matrix-widget-api').then(({ ClientWidgetApi, Widget, WidgetDriver }) => {
      if (!live) return;
      // The driver's defaults approve no capability and carry out no request.
      class NoCapabilities extends WidgetDriver {}
      const data = widget.data && typeof widget.data === 'object' && !Array.isArray(widget.data) ? (widget.data as Record<string, unknown>) : {};
      const definition = { id: widget.id, creatorUserId: widget.creator || userId, type: widget.kind, url: address, name, data };
      const api = new ClientWidgetApi(new Widget(definition), element, new NoCapabilities());
      stop = () => api.stop();
    });
    return () => {
      live = false;
      stop();
      unguard();
    };
  }, [address, origin, widget, userId, name]);

  const consent = !agreed && !problem && origin;
  return (
    <Dialog
      open
      layer={1}
      onClose={onClose}
      title={consent ? t('room.settings.widgets.consentTitle', { name }) : name}
      size={consent || problem ? 'md' : 'xl'}
      className="hv-rs-widget-dialog"
      footer={
        consent ? (
          <>
            <Button variant="secondary" onClick={onClose}>
              {t('common.cancel')}
            </Button>
            <Button
              onClick={() => {
                rememberWidgetConsent(userId, roomId, widget.id, origin);
                setAgreed(true);
              }}
            >
              {t('room.settings.widgets.consentOpen')}
            </Button>
          </>
        ) : undefined
      }
    >
      {problem ? (
        <p className="hv-dialog-text" role="alert">
          {problem}
        </p>
      ) : consent ? (
        <p className="hv-dialog-text">{t('room.settings.widgets.consentBody', { site: origin })}</p>
      ) : address ? (
        <iframe
          ref={frame}
          className="hv-rs-widget-frame"
          title={name}
          src={address}
          sandbox="allow-scripts allow-same-origin allow-forms allow-popups"
          allow="clipboard-write"
          referrerPolicy="no-referrer"
        />
      ) : (
        <div className="hv-rs-loading">
          <Spinner />
        </div>
      )}
    </Dialog>
  );
}
