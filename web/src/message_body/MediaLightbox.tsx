/** The full-window media viewer: one picture or video at a time, stepping with the arrow keys,
 * zooming from fitted size up to ten times. */
import { useEffect, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';

import { Avatar } from '../kit/Avatar';
import { useScrollLock } from '../kit/Dialog';
import { IconButton } from '../kit/IconButton';
import { IconChevronRight, IconMinus, IconPlus, IconX } from '../kit/icons';

export interface LightboxItem {
  key: string;
  kind: 'image' | 'video';
  filename: string;
  /** The full file, loaded on demand; null while it is not there. */
  load(): Promise<string | null>;
  covered?: boolean;
}

export interface MediaLightboxProps {
  items: LightboxItem[];
  start: number;
  senderName: string;
  senderAvatar: string | null;
  startTime?: number;
  /** Buttons of the viewer's caller, shown in the bar before the download link. */
  actions?: ReactNode;
  onClose(): void;
}

const ZOOM_MIN = 1;
const ZOOM_MAX = 10;
const ZOOM_STEP = 0.25;

export function MediaLightbox({ items, start, senderName, senderAvatar, startTime, actions, onClose }: MediaLightboxProps) {
  const { t } = useTranslation();
  const [index, setIndex] = useState(start);
  const [zoom, setZoom] = useState(1);
  const [src, setSrc] = useState<string | null>(null);
  const item = items[index];
  const several = items.length > 1;
  useScrollLock(true);
  const step = (by: number) => {
    setIndex((value) => (value + by + items.length) % items.length);
    setZoom(1);
  };

  useEffect(() => {
    let current = true;
    setSrc(null);
    if (!item.covered) void item.load().then((url) => current && setSrc(url));
    return () => {
      current = false;
    };
  }, [item]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
      else if (several && event.key === 'ArrowLeft') step(-1);
      else if (several && event.key === 'ArrowRight') step(1);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  });

  return createPortal(
    <div className="hv-lightbox" role="dialog" aria-modal="true" aria-label={item.filename} onClick={onClose}>
      <div className="hv-lightbox-bar" onClick={(event) => event.stopPropagation()}>
        <span className="hv-lightbox-sender">
          <Avatar name={senderName} mxcUrl={senderAvatar} size="sm" />
          <span>{senderName}</span>
          <span className="hv-lightbox-file">{item.filename}</span>
        </span>
        {several && (
          <span className="hv-lightbox-counter">
            {index + 1}/{items.length}
          </span>
        )}
        {item.kind === 'image' && (
          <span className="hv-lightbox-zoom">
            <IconButton label={t('mediaLightbox.zoomOut')} size="sm" disabled={zoom <= ZOOM_MIN} onClick={() => setZoom(Math.max(ZOOM_MIN, zoom - ZOOM_STEP))}>
              <IconMinus size={16} aria-hidden="true" />
            </IconButton>
            <button type="button" className="hv-lightbox-zoom-label" onClick={() => setZoom(1)}>
              {zoom === 1 ? t('mediaLightbox.fit') : `${Math.round(zoom * 100)}%`}
            </button>
            <IconButton label={t('mediaLightbox.zoomIn')} size="sm" disabled={zoom >= ZOOM_MAX} onClick={() => setZoom(Math.min(ZOOM_MAX, zoom + ZOOM_STEP))}>
              <IconPlus size={16} aria-hidden="true" />
            </IconButton>
          </span>
        )}
        {actions}
        {src && (
          <a className="hv-button hv-button-secondary hv-button-sm hv-lightbox-download" href={src} download={item.filename || 'image.png'}>
            {t('mediaLightbox.download')}
          </a>
        )}
        <IconButton label={t('common.close')} size="sm" onClick={onClose}>
          <IconX size={18} aria-hidden="true" />
        </IconButton>
      </div>
      <div className="hv-lightbox-stage" onClick={(event) => event.target === event.currentTarget && onClose()}>
        {several && (
          <button type="button" className="hv-lightbox-step hv-lightbox-prev" aria-label={t('mediaLightbox.previous')} onClick={(event) => (event.stopPropagation(), step(-1))}>
            <IconChevronRight size={24} aria-hidden="true" />
          </button>
        )}
        {item.covered ? (
          <div className="hv-media-cover">{t('timeline.showMedia')}</div>
        ) : !src ? (
          <div className="hv-lightbox-loading" />
        ) : item.kind === 'video' ? (
          <video
            className="hv-lightbox-video"
            src={src}
            controls
            autoPlay
            onClick={(event) => event.stopPropagation()}
            onLoadedMetadata={(event) => {
              if (startTime) event.currentTarget.currentTime = startTime;
            }}
          />
        ) : (
          <img
            className="hv-lightbox-image"
            src={src}
            alt={item.filename}
            style={{ transform: `scale(${zoom})` }}
            onClick={(event) => event.stopPropagation()}
          />
        )}
        {several && (
          <button type="button" className="hv-lightbox-step hv-lightbox-next" aria-label={t('mediaLightbox.next')} onClick={(event) => (event.stopPropagation(), step(1))}>
            <IconChevronRight size={24} aria-hidden="true" />
          </button>
        )}
      </div>
    </div>,
    document.body,
  );
}
