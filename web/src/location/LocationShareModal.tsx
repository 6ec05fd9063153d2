/** Sharing a place: the browser's current position, or coordinates typed in, with a note. */
import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { errorText, useToast } from '../feedback';
import { Button, Dialog, Input } from '../kit';
import { IconMapPin } from '../kit/icons';
import { DESCRIPTION_MAX, geoUriOf } from './location_input';
import './location.css';

export interface LocationShareModalProps {
  /** Sends the place; a failure keeps the dialog open. */
  onSend(geoUri: string, description: string | null): Promise<void>;
  onClose(): void;
}

type Locating = 'idle' | 'asking' | 'denied' | 'unavailable';

const POSITION_OPTIONS: PositionOptions = { enableHighAccuracy: true, timeout: 10_000, maximumAge: 0 };

export function LocationShareModal({ onSend, onClose }: LocationShareModalProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const [latitude, setLatitude] = useState('');
  const [longitude, setLongitude] = useState('');
  const [description, setDescription] = useState('');
  const [locating, setLocating] = useState<Locating>('idle');
  const [sending, setSending] = useState(false);
  const request = useRef(0);

  const locate = useCallback(() => {
    const asked = ++request.current;
    if (!navigator.geolocation) {
      setLocating('unavailable');
      return;
    }
    setLocating('asking');
    navigator.geolocation.getCurrentPosition(
      (position) => {
        // An answer to an earlier request is not the place asked for now.
        if (asked !== request.current) return;
        setLatitude(String(position.coords.latitude));
        setLongitude(String(position.coords.longitude));
        setLocating('idle');
      },
      (error) => {
        if (asked !== request.current) return;
        setLocating(error.code === error.PERMISSION_DENIED ? 'denied' : 'unavailable');
      },
      POSITION_OPTIONS,
    );
  }, []);

  useEffect(() => {
    locate();
    return () => {
      request.current += 1;
    };
  }, [locate]);

  const geoUri = geoUriOf(latitude, longitude);
  const send = async () => {
    if (!geoUri || sending) return;
    setSending(true);
    try {
      await onSend(geoUri, description.trim() || null);
    } catch (error) {
      toast.error(t('composer.location.sendFailed', { error: errorText(error) }));
    } finally {
      setSending(false);
    }
  };

  return (
    <Dialog
      open
      onClose={sending ? undefined : onClose}
      title={t('composer.location.share')}
      titleIcon={<IconMapPin size={18} />}
      size="sm"
      footer={
        <>
          <Button variant="secondary" onClick={onClose} disabled={sending}>
            {t('common.cancel')}
          </Button>
          <Button onClick={() => void send()} disabled={!geoUri} loading={sending} keepLabelWhileLoading>
            {t('composer.location.send')}
          </Button>
        </>
      }
    >
      <div className="hv-location-share">
        <div className="hv-location-status" role="status">
          {locating === 'asking' && <span>{t('composer.location.requesting')}</span>}
          {locating === 'denied' && <span className="hv-location-problem">{t('composer.location.permissionDenied')}</span>}
          {locating === 'unavailable' && <span className="hv-location-problem">{t('composer.location.unavailable')}</span>}
          <Button variant="ghost" size="sm" onClick={locate} disabled={locating === 'asking'}>
            {t('composer.location.useCurrent')}
          </Button>
        </div>
        <div className="hv-location-coordinates">
          <Input label={t('composer.location.latitude')} placeholder="0.000000" inputMode="decimal" value={latitude} onChange={(event) => setLatitude(event.target.value)} />
          <Input label={t('composer.location.longitude')} placeholder="0.000000" inputMode="decimal" value={longitude} onChange={(event) => setLongitude(event.target.value)} />
        </div>
        <Input
          label={t('composer.location.description')}
          placeholder={t('composer.location.descriptionPlaceholder')}
          maxLength={DESCRIPTION_MAX}
          value={description}
          onChange={(event) => setDescription(event.target.value)}
        />
      </div>
    </Dialog>
  );
}
