/** The dialog that starts a YouTube video for everyone in the call. */
import { useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { Button } from '../kit/Button';
import { AUTOFOCUS_ATTRIBUTE, Dialog } from '../kit/Dialog';
import { IconVideo } from '../kit/icons';
import { Input } from '../kit/Input';
import { writeValue } from '../settings/local_value';
import { videoIdFromLink } from './watch_state';
import { useWatchTogether, watchTogether, YOUTUBE_CONSENT_KEY } from './watch_together_store';

const LINK_PLACEHOLDER = 'https://www.youtube.com/watch?v=…';

function StartForm({ onClose }: { onClose(): void }) {
  const { t } = useTranslation();
  const { operations } = useWatchTogether();
  const [link, setLink] = useState('');
  const [invalid, setInvalid] = useState(false);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!link.trim() || !operations) return;
    const videoId = videoIdFromLink(link);
    if (!videoId) {
      setInvalid(true);
      return;
    }
    // Starting a video is the user's own choice to load it from YouTube.
    writeValue(YOUTUBE_CONSENT_KEY, true);
    watchTogether.open(videoId);
    operations.start(videoId);
    onClose();
  };
  return (
    <form className="hv-watch-form" onSubmit={submit} data-testid="watch-start-dialog">
      <Input
        label={t('call.watchTogether.linkLabel')}
        value={link}
        placeholder={LINK_PLACEHOLDER}
        error={invalid ? t('call.watchTogether.invalidLink') : undefined}
        onChange={(event) => {
          setLink(event.target.value);
          setInvalid(false);
        }}
        spellCheck={false}
        autoComplete="off"
        {...{ [AUTOFOCUS_ATTRIBUTE]: '' }}
      />
      <p className="hv-watch-privacy">{t('call.watchTogether.privacyNote')}</p>
      <div className="hv-watch-form-buttons">
        <Button type="button" variant="secondary" onClick={onClose}>
          {t('common.cancel')}
        </Button>
        <Button type="submit" disabled={!link.trim()}>
          {t('call.watchTogether.start')}
        </Button>
      </div>
    </form>
  );
}

export function WatchStartDialog() {
  const { t } = useTranslation();
  const { dialogOpen, operations } = useWatchTogether();
  if (!dialogOpen || !operations) return null;
  const close = () => watchTogether.setDialogOpen(false);
  return (
    <Dialog open onClose={close} title={t('call.watchTogether.title')} titleIcon={<IconVideo size={18} aria-hidden="true" />} size="md">
      <StartForm onClose={close} />
    </Dialog>
  );
}
