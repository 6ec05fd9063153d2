/** Pictures, videos, audio, files and stickers of a message, and galleries of pictures; each
 * behind its cover while it is a spoiler or hidden, and downloaded only once uncovered. */
import { useState } from 'react';
import { useTranslation } from 'react-i18next';

import { formatSize } from '../kit/format';
import { IconEyeOff, IconFolder } from '../kit/icons';
import { mayBeAnimated } from '../media/still_frames';
import { useStillFrame } from '../media/use_still_frame';
import { usePreferences } from '../settings/preferences';
import type { EventEntry, MediaContent, MediaInfo } from '../timeline/entry_types';
import { AudioFilePlayer } from '../voice_messages/AudioFilePlayer';
import { VoiceMessagePlayer } from '../voice_messages/VoiceMessagePlayer';
import { MediaLightbox, type LightboxItem } from './MediaLightbox';
import { useEventMedia, useMediaLoader } from './use_event_media';

export const GALLERY_TILES = 8;

export interface Cover {
  label: string;
  reason: string | null;
}

function MediaCover({ cover, onReveal }: { cover: Cover; onReveal(): void }) {
  const { t } = useTranslation();
  return (
    <button type="button" className="hv-media-cover" aria-label={t('timeline.revealMedia')} onClick={(event) => (event.stopPropagation(), onReveal())}>
      <IconEyeOff size={20} aria-hidden="true" />
      <span>{cover.label}</span>
      {cover.reason && <span className="hv-media-cover-reason">{cover.reason}</span>}
    </button>
  );
}

function BrokenMedia() {
  const { t } = useTranslation();
  return <div className="hv-media-broken">{t('timeline.couldNotDecrypt')}</div>;
}

/** A picture's box: its own proportions and, up to the largest media size, its own width;
 * 200 pixels high when its size is not known. */
function boxStyle(info: MediaInfo) {
  if (info.width && info.height && info.width > 0 && info.height > 0) {
    return { aspectRatio: `${info.width} / ${info.height}`, width: `${info.width}px` };
  }
  return { height: 200 };
}

function lightboxItem(key: string, info: MediaInfo, kind: 'image' | 'video', load: () => Promise<string | null>, covered = false): LightboxItem {
  return { key, kind, filename: info.filename, load, covered };
}

interface PictureProps {
  info: MediaInfo;
  cover: Cover | null;
  onReveal(): void;
  onOpen(load: () => Promise<string | null>): void;
  className?: string;
}

function Picture({ info, cover, onReveal, onOpen, className = 'hv-media-image' }: PictureProps) {
  const { t } = useTranslation();
  const [preferences] = usePreferences();
  const media = useEventMedia(info, !cover, 'picture');
  // An animated picture shows its first frame, and moves (at full size) while pointed at.
  const stillWanted = mayBeAnimated(info.isAnimated, info.mimetype) && !preferences.autoplayGifs;
  const still = useStillFrame(media.thumbnailSrc, info.mimetype, stillWanted);
  const [pointed, setPointed] = useState(false);
  const [moving, setMoving] = useState<string | null>(null);
  const point = () => {
    if (!stillWanted) return;
    setPointed(true);
    void media.requestFullRes().then((full) => setMoving(full ?? media.thumbnailSrc));
  };
  const showing = !stillWanted ? media.thumbnailSrc : pointed && moving ? moving : still;
  const isStill = stillWanted && showing !== null && showing === still && still !== media.thumbnailSrc;
  return (
    <div className={className} style={boxStyle(info)} data-media-box="" onMouseEnter={point} onMouseLeave={() => setPointed(false)}>
      {cover ? (
        <MediaCover cover={cover} onReveal={onReveal} />
      ) : media.hasFailed ? (
        <BrokenMedia />
      ) : showing ? (
        <>
          <img src={showing} alt={info.filename} draggable={false} data-still={isStill ? '' : undefined} onClick={() => onOpen(media.requestFullRes)} />
          {isStill && (
            <span className="hv-gif-badge" aria-hidden="true">
              {t('composer.gif')}
            </span>
          )}
        </>
      ) : (
        <div className="hv-media-loading" />
      )}
    </div>
  );
}

function Caption({ info }: { info: MediaInfo }) {
  const caption = info.caption?.trim();
  if (!caption || caption === info.filename) return null;
  return <p className="hv-media-caption">{info.caption}</p>;
}

function FileCard({ info }: { info: MediaInfo }) {
  const { t } = useTranslation();
  const media = useEventMedia(info, true, 'full');
  const name = info.filename || 'file';
  return (
    <div className="hv-file-card">
      <IconFolder size={22} aria-hidden="true" />
      <span className="hv-file-name">{name}</span>
      {info.size !== null && <span className="hv-file-size">{formatSize(info.size)}</span>}
      {media.mediaSrc && (
        <a className="hv-file-download" href={media.mediaSrc} download={name}>
          {t('mediaLightbox.download')}
        </a>
      )}
    </div>
  );
}

function VideoPlayer({ info }: { info: MediaInfo }) {
  const media = useEventMedia(info, true, 'full');
  if (media.hasFailed) return <BrokenMedia />;
  if (!media.mediaSrc) return <div className="hv-media-loading hv-media-player-box" />;
  return <video className="hv-media-video" src={media.mediaSrc} controls playsInline preload="metadata" style={boxStyle(info)} />;
}

export interface MediaBodyProps {
  entry: EventEntry;
  content: MediaContent;
  cover: Cover | null;
  onReveal(): void;
  senderName: string;
}

export function MediaBody({ entry, content, cover, onReveal, senderName }: MediaBodyProps) {
  const [viewer, setViewer] = useState<(() => Promise<string | null>) | null>(null);
  const info = content.media;
  if (content.type === 'file') {
    return (
      <>
        <FileCard info={info} />
        <Caption info={info} />
      </>
    );
  }
  if (content.type === 'audio') return info.voice ? <VoiceMessagePlayer info={info} /> : <AudioFilePlayer info={info} />;
  if (content.type === 'video') {
    return (
      <>
        <VideoPlayer info={info} />
        <Caption info={info} />
      </>
    );
  }
  if ((info.mimetype ?? '').toLowerCase() === 'image/svg+xml') {
    return <p className="hv-media-caption">{info.caption || info.filename || 'file'}</p>;
  }
  const sticker = content.type === 'sticker';
  return (
    <>
      <Picture
        info={info}
        cover={sticker ? null : cover}
        onReveal={onReveal}
        onOpen={(load) => !sticker && setViewer(() => load)}
        className={sticker ? 'hv-media-sticker' : 'hv-media-image'}
      />
      {!sticker && <Caption info={info} />}
      {viewer && (
        <MediaLightbox
          items={[lightboxItem(entry.itemKey, info, 'image', viewer)]}
          start={0}
          senderName={senderName}
          senderAvatar={entry.senderAvatar}
          onClose={() => setViewer(null)}
        />
      )}
    </>
  );
}

/** The layout class of a gallery: two columns, three from five pictures on; with exactly three
 * the first tile spans two rows. */
export function galleryLayout(count: number): { columns: number; tallFirst: boolean; extra: number } {
  return { columns: count >= 5 ? 3 : 2, tallFirst: count === 3, extra: Math.max(0, count - GALLERY_TILES) };
}

function GalleryTile({ info, cover, onOpen }: { info: MediaInfo; cover: Cover | null; onOpen(): void }) {
  const [revealed, setRevealed] = useState(false);
  return (
    <Picture info={info} cover={revealed ? null : cover} onReveal={() => setRevealed(true)} onOpen={onOpen} className="hv-gallery-tile" />
  );
}

export function Gallery({ events, cover, senderName, senderAvatar }: { events: EventEntry[]; cover: Cover | null; senderName: string; senderAvatar: string | null }) {
  const [open, setOpen] = useState<number | null>(null);
  const layout = galleryLayout(events.length);
  const infos = events.map((event) => (event.content as MediaContent).media);
  const load = useMediaLoader();
  const loaders = infos.map((info) => async () => (load ? load(info.source, info.mimetype).catch(() => null) : null));
  return (
    <div className={`hv-gallery hv-gallery-cols-${layout.columns}${layout.tallFirst ? ' hv-gallery-tall-first' : ''}`}>
      {infos.slice(0, GALLERY_TILES).map((info, index) => (
        <GalleryTile key={events[index].itemKey} info={info} cover={cover} onOpen={() => setOpen(index)} />
      ))}
      {layout.extra > 0 && (
        <button type="button" className="hv-gallery-more" onClick={() => setOpen(GALLERY_TILES)}>
          +{layout.extra}
        </button>
      )}
      {open !== null && (
        <MediaLightbox
          items={infos.map((info, index) => lightboxItem(events[index].itemKey, info, 'image', loaders[index]))}
          start={open}
          senderName={senderName}
          senderAvatar={senderAvatar}
          onClose={() => setOpen(null)}
        />
      )}
    </div>
  );
}

