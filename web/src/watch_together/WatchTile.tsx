/** The shared video's tile on the call stage: the invitation while the user has not opened the
 * video, else the placeholder the one player of the stage is laid over. */
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { Button } from '../kit/Button';
import { classNames } from '../kit/class_names';
import { IconExternalLink, IconVideo } from '../kit/icons';
import { useGlobalValue } from '../settings/local_value';
import { currentPosition, watchLink } from './watch_state';
import { isOpened, useWatchTogether, watchTogether, YOUTUBE_CONSENT_KEY } from './watch_together_store';

export const WATCH_TILE_KEY = 'watch-together';

/** The nearest ancestor that cuts off what overflows it. */
function clippingAncestor(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const { overflowX, overflowY } = getComputedStyle(node);
    if (overflowX !== 'visible' || overflowY !== 'visible') return node;
  }
  return null;
}

function PlayerSlot({ focused, compact, onSelect }: { focused: boolean; compact: boolean; onSelect(): void }) {
  const ref = useRef<HTMLDivElement>(null);
  const select = useRef(onSelect);
  useLayoutEffect(() => {
    select.current = onSelect;
  });
  useEffect(() => {
    const element = ref.current;
    if (!element) return;
    const place = { element, clip: clippingAncestor(element), focused, compact, select: () => select.current() };
    watchTogether.setPlace(place);
    return () => {
      if (watchTogether.get().place === place) watchTogether.setPlace(null);
    };
  }, [focused, compact]);
  return <div ref={ref} className="hv-watch-slot" data-testid="watch-slot" />;
}

function Invitation({ name, compact }: { name: string; compact: boolean }) {
  const { t } = useTranslation();
  const view = useWatchTogether();
  const [consent, setConsent] = useGlobalValue(YOUTUBE_CONSENT_KEY, false);
  const [asking, setAsking] = useState(false);
  const shared = view.shared!;
  const open = () => watchTogether.open(shared.videoId);
  const stop = (event: { stopPropagation(): void }) => event.stopPropagation();

  if (asking) {
    return (
      <div className="hv-watch-card" onClick={stop} role="group" aria-label={t('call.watchTogether.consentTitle')} data-testid="watch-consent">
        <p className="hv-watch-card-title">{t('call.watchTogether.consentTitle')}</p>
        <p className="hv-watch-card-body">{t('call.watchTogether.consentBody')}</p>
        <div className="hv-watch-card-buttons">
          <Button type="button" size="sm" variant="secondary" onClick={() => setAsking(false)}>
            {t('common.cancel')}
          </Button>
          <Button
            type="button"
            size="sm"
            onClick={() => {
              setConsent(true);
              open();
            }}
          >
            {t('call.watchTogether.watch')}
          </Button>
        </div>
      </div>
    );
  }
  return (
    <div className={classNames('hv-watch-card', compact && 'hv-watch-card-compact')} data-testid="watch-invitation">
      <IconVideo size={compact ? 20 : 28} aria-hidden="true" className="hv-watch-card-icon" />
      <p className="hv-watch-card-title">{t('call.watchTogether.startedVideo', { name })}</p>
      <div className="hv-watch-card-buttons">
        <Button
          type="button"
          size="sm"
          onClick={(event) => {
            event.stopPropagation();
            if (consent) open();
            else setAsking(true);
          }}
        >
          {t('call.watchTogether.watch')}
        </Button>
        {!compact && (
          <a
            className="hv-watch-link"
            href={watchLink(shared.videoId, currentPosition(shared, Date.now()))}
            target="_blank"
            rel="noopener noreferrer"
            onClick={stop}
          >
            <IconExternalLink size={14} aria-hidden="true" />
            {t('call.watchTogether.openOnYouTube')}
          </a>
        )}
      </div>
    </div>
  );
}

export interface WatchTileProps {
  names: (userId: string) => { name: string };
  focused: boolean;
  compact?: boolean;
  style?: React.CSSProperties;
  onSelect(): void;
}

export function WatchTile({ names, focused, compact = false, style, onSelect }: WatchTileProps) {
  const { t } = useTranslation();
  const view = useWatchTogether();
  if (!view.shared) return null;
  const name = names(view.shared.startedBy).name;
  const onKey = (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget) return;
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      onSelect();
    }
  };
  return (
    <div
      className={classNames('hv-call-tile', 'hv-watch-tile', compact && 'hv-call-tile-compact', focused && 'hv-call-tile-focused')}
      style={style}
      role="button"
      tabIndex={0}
      aria-label={t('call.watchTogether.startedVideo', { name })}
      data-testid="watch-tile"
      onClick={(event) => event.detail < 2 && onSelect()}
      onKeyDown={onKey}
    >
      {isOpened(view) ? <PlayerSlot focused={focused} compact={compact} onSelect={onSelect} /> : <Invitation name={name} compact={compact} />}
    </div>
  );
}
