/** The quote of the message a reply answers: its sender and a short form of its body; a click
 * jumps to it. */
import type { TFunction } from 'i18next';
import { useTranslation } from 'react-i18next';

import { IconArrowBackUp } from '../kit/icons';
import type { EntryContent } from '../timeline/entry_types';
import { renderContentHtml, stripReplyFallback } from './body_source';
import { RichText } from './RichText';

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
      return t('message.deleted');
    case 'unableToDecrypt':
      return t('message.undecryptable');
    default:
      return '';
  }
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
  return (
    <div
      role="button"
      tabIndex={0}
      className="hv-reply-quote"
      onClick={(event) => (event.stopPropagation(), onJump())}
      onKeyDown={(event) => {
        if (event.key === 'Enter' || event.key === ' ') {
          event.preventDefault();
          onJump();
        }
      }}
    >
      <IconArrowBackUp size={14} aria-hidden="true" />
      <span className="hv-reply-quote-sender">{senderName}</span>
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
