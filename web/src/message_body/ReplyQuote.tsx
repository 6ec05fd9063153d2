/** The quote of the message a reply answers: its sender and a short form of its body; a click
 * jumps to it. */
import type { TFunction } from 'i18next';
import { useTranslation } from 'react-i18next';

import { IconArrowBackUp } from '../kit/icons';
import { mayBeAnimated } from '../media/still_frames';
import { useStillFrame } from '../media/use_still_frame';
import type { EntryContent, MediaInfo } from '../timeline/entry_types';
import { renderContentHtml, stripReplyFallback } from './body_source';
import { isOnLink } from './link_target';
import { RichText } from './RichText';
import { useEventMedia } from './use_event_media';

const QUOTE_CHARS = 100;

/** The quote's plain text: the first 100 characters, "..." when cut. */
export function quoteText(text: string): string {
  const plain = stripReplyFallback(text);
  return plain.length > QUOTE_CHARS ? `${plain.slice(0, QUOTE_CHARS)}...` : plain;
}

/** What the quote of an entry's content says in plain words, or null for rich text. */
function quoteSummary(content: EntryContent, t: TFunction): string {
  switch (content.type) {
    case 'image':
    case 'video':
    case 'audio':
    case 'file':
      return content.media.caption || content.media.filename;
    case 'sticker':
      return content.body;
    case 'poll':
      return content.poll.question;
    case 'location':
      return content.body;
    case 'redacted':
      return t('timeline.messageDeleted');
    case 'unableToDecrypt':
      return t('timeline.couldNotDecrypt');
    default:
      return '';
  }
}

/** The picture of a quoted image, sticker or video, small, and still when it may move. */
function QuoteThumbnail({ info }: { info: MediaInfo }) {
  const media = useEventMedia(info, true, 'picture', false);
  const animated = mayBeAnimated(info.isAnimated, info.mimetype);
  const still = useStillFrame(media.thumbnailSrc, info.mimetype, animated);
  const src = animated ? still : media.thumbnailSrc;
  return src ? <img className="hv-reply-quote-thumb" src={src} alt="" draggable={false} /> : <span className="hv-reply-quote-thumb" />;
}

function quotedPicture(content: EntryContent | null): MediaInfo | null {
  if (!content || !(content.type === 'image' || content.type === 'sticker' || content.type === 'video')) return null;
  const info = content.media;
  // A video shows its poster only; without one there is nothing small to show.
  if (content.type === 'video' && !info.thumbnailSource) return null;
  return (info.mimetype ?? '').toLowerCase() === 'image/svg+xml' ? null : info;
}

export interface ReplyQuoteProps {
  senderName: string;
  content: EntryContent | null;
  ownUserId: string;
  onJump(): void;
}

export function ReplyQuote({ senderName, content, ownUserId, onJump }: ReplyQuoteProps) {
  const { t } = useTranslation();
  const textLike = content && (content.type === 'text' || content.type === 'notice' || content.type === 'emote');
  const picture = quotedPicture(content);
  return (
    <div
      role="button"
      tabIndex={0}
      className="hv-reply-quote"
      onClick={(event) => {
        if (isOnLink(event.target)) return;
        event.stopPropagation();
        onJump();
      }}
      onKeyDown={(event) => {
        if (isOnLink(event.target)) return;
        if (event.key === 'Enter' || event.key === ' ') {
          event.preventDefault();
          onJump();
        }
      }}
    >
      <IconArrowBackUp size={14} aria-hidden="true" />
      <span className="hv-reply-quote-sender">{senderName}</span>
      {picture && <QuoteThumbnail info={picture} />}
      <span className="hv-reply-quote-body">
        {!content ? (
          t('common.loading')
        ) : textLike && content.html ? (
          <RichText html={renderContentHtml(content.body, content.html)} ownUserId={ownUserId} className="hv-reply-quote-rich" />
        ) : textLike ? (
          quoteText(content.body)
        ) : (
          quoteSummary(content, t)
        )}
      </span>
    </div>
  );
}
