/** The source of one event: its room and event ids and its JSON (decrypted and as received for
 * an encrypted event), each copyable. Opened from a message's menu in developer mode. */
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { errorText } from '../feedback';
import { useClient } from '../hooks/use_client';
import { CopyButton } from '../kit/CopyButton';
import { Dialog } from '../kit/Dialog';
import { Spinner } from '../kit/Spinner';
import type { EventSourceRecord } from './forward_content';
import { sourceSections } from './event_source_view';

export interface SourceRequest {
  roomId: string;
  eventId: string;
}

type Loaded = { request: SourceRequest } & ({ source: EventSourceRecord } | { error: string });

function IdLine({ label, value, copyLabel }: { label: string; value: string; copyLabel: string }) {
  return (
    <div className="hv-source-id">
      <span className="hv-source-id-label">{label}</span>
      <code className="hv-source-id-value">{value}</code>
      <CopyButton text={value} label={copyLabel} size="sm" />
    </div>
  );
}

export function EventSourceDialog({ request, onClose }: { request: SourceRequest | null; onClose(): void }) {
  const { t } = useTranslation();
  const client = useClient();
  const [loaded, setLoaded] = useState<Loaded | null>(null);

  useEffect(() => {
    if (!request) return;
    let current = true;
    client.eventSource<EventSourceRecord>(request.roomId, request.eventId).then(
      (source) => current && setLoaded({ request, source }),
      (error) => current && setLoaded({ request, error: errorText(error) }),
    );
    return () => {
      current = false;
    };
  }, [client, request]);

  const shown = loaded && loaded.request === request ? loaded : null;
  return (
    <Dialog open={!!request} onClose={onClose} title={t('timeline.viewSource')} size="xl" className="hv-source-dialog">
      {request && (
        <>
          <IdLine label={t('timeline.roomId')} value={request.roomId} copyLabel={t('timeline.copyRoomId')} />
          <IdLine label={t('timeline.eventId')} value={request.eventId} copyLabel={t('timeline.copyEventId')} />
        </>
      )}
      {!shown ? (
        <div className="hv-source-loading">
          <Spinner />
        </div>
      ) : 'error' in shown ? (
        <p className="hv-source-error" role="alert">
          {t('timeline.sourceFailed', { error: shown.error })}
        </p>
      ) : (
        sourceSections(shown.source).map((section) => (
          <section key={section.heading} className="hv-source-section">
            <div className="hv-source-section-head">
              <h3>{t(section.heading)}</h3>
              <CopyButton text={section.json} label={t('timeline.copySource')} size="sm" />
            </div>
            <pre className="hv-source-json" tabIndex={0}>
              {section.json}
            </pre>
          </section>
        ))
      )}
    </Dialog>
  );
}
