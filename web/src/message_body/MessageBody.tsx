/** What one message row shows of its content: rich text with its link preview, media,
 * placeholders for deleted and undecryptable messages, locations, polls and membership lines. */
import './message_body.css';
import { useTranslation } from 'react-i18next';

import { TaggedText } from '../i18n/tagged_text';
import { IconTrash } from '../kit/icons';
import type { EventEntry } from '../timeline/entry_types';
import { renderContentHtml, renderPlainHtml } from './body_source';
import { isEmojiOnly } from './body_dom';
import { LinkPreview } from './LinkPreview';
import { previewUrl } from './link_preview';
import { Gallery, MediaBody, type Cover } from './MediaBody';
import { openStreetMapUrl, undecryptableText } from './placeholders';
import { PollViewer } from '../polls/PollViewer';
import { RichText } from './RichText';
import { useSessionVerified } from './session_verified';

export interface MessageBodyProps {
  entry: EventEntry;
  ownUserId: string;
  senderName: string;
  encrypted: boolean;
  isDecrypting: boolean;
  isRedacted: boolean;
  optimisticBody: string | null;
  galleryEvents: EventEntry[] | null;
  cover: Cover | null;
  onReveal(): void;
  searchQuery?: string;
  onPill?(userId: string, anchor: HTMLElement): void;
  /** Votes in the message's poll; absent while the poll is not sent. */
  onVote?(answerId: string): Promise<void>;
}

function Highlighted({ text, query }: { text: string; query: string }) {
  const lower = text.toLowerCase();
  const needle = query.toLowerCase();
  const parts: React.ReactNode[] = [];
  let at = 0;
  for (let found = lower.indexOf(needle, at); needle && found >= 0; found = lower.indexOf(needle, at)) {
    parts.push(text.slice(at, found), <mark key={found}>{text.slice(found, found + needle.length)}</mark>);
    at = found + needle.length;
  }
  parts.push(text.slice(at));
  return <p className="hv-rich-text">{parts}</p>;
}

/** Why a message could not be decrypted, in words that say what will help. */
function UndecryptableBody({ reason }: { reason: string | null | undefined }) {
  const { t } = useTranslation();
  const sessionVerified = useSessionVerified();
  return <p className="hv-body-placeholder">{t(undecryptableText(reason, sessionVerified))}</p>;
}

export function MessageBody(props: MessageBodyProps) {
  const { t } = useTranslation();
  const { entry, ownUserId } = props;
  const content = entry.content;
  if (props.isRedacted) {
    return (
      <p className="hv-body-placeholder">
        <IconTrash size={14} aria-hidden="true" /> {t('timeline.messageDeleted')}
      </p>
    );
  }
  if (props.isDecrypting) return <p className="hv-body-placeholder">{t('timeline.decrypting')}</p>;
  if (props.galleryEvents) {
    return <Gallery events={props.galleryEvents} cover={props.cover} senderName={props.senderName} senderAvatar={entry.senderAvatar} />;
  }
  switch (content.type) {
    case 'text':
    case 'notice':
    case 'emote': {
      if (props.optimisticBody !== null) return <RichText html={renderPlainHtml(props.optimisticBody)} ownUserId={ownUserId} />;
      if (props.searchQuery && content.type === 'text') return <Highlighted text={content.body} query={props.searchQuery} />;
      const html = renderContentHtml(content.body, content.html);
      const url = content.type === 'text' && !props.encrypted ? previewUrl(content.body, content.html) : null;
      const className = content.type === 'notice' ? 'hv-body-notice' : content.type === 'emote' ? 'hv-body-emote' : isEmojiOnly(content.body) ? 'hv-body-emoji' : undefined;
      return (
        <>
          {content.type === 'emote' ? (
            <div className="hv-body-emote">
              <span>* {props.senderName} </span>
              <RichText html={html} ownUserId={ownUserId} onPill={props.onPill} className="hv-emote-text" />
            </div>
          ) : (
            <RichText html={html} ownUserId={ownUserId} onPill={props.onPill} className={className} />
          )}
          {url && <LinkPreview url={url} />}
        </>
      );
    }
    case 'image':
    case 'video':
    case 'audio':
    case 'file':
    case 'sticker':
      return <MediaBody entry={entry} content={content} cover={props.cover} onReveal={props.onReveal} senderName={props.senderName} />;
    case 'redacted':
      return (
        <p className="hv-body-placeholder">
          <IconTrash size={14} aria-hidden="true" /> {t('timeline.messageDeleted')}
        </p>
      );
    case 'unableToDecrypt':
      return <UndecryptableBody reason={content.reason} />;
    case 'location': {
      const map = openStreetMapUrl(content.geoUri);
      return (
        <p className="hv-body-location">
          {content.description || t('timeline.locationShared')}{' '}
          {map && (
            <a href={map} target="_blank" rel="noopener noreferrer">
              {t('timeline.openInOpenStreetMap')}
            </a>
          )}
        </p>
      );
    }
    case 'poll':
      return <PollViewer poll={content.poll} onVote={props.onVote} />;
    case 'verificationRequest':
      return <p className="hv-body-placeholder">{t('timeline.verificationRequest')}</p>;
    default:
      return null;
  }
}

/** A membership line: who joined, left, was removed or banned; the names open the profile. */
export function MembershipLine({ entry, name, onName }: { entry: EventEntry; name: string; onName?(userId: string): void }) {
  const content = entry.content;
  if (content.type !== 'membership') return null;
  const nameButton = (userId: string) => (children: string) =>
    onName ? (
      <button type="button" className="hv-inline-name" onClick={() => onName(userId)}>
        {children}
      </button>
    ) : (
      <span className="hv-inline-name">{children}</span>
    );
  const key =
    content.change === 'Left'
      ? 'timeline.userLeft'
      : content.change === 'Kicked'
        ? 'timeline.userKicked'
        : content.change === 'KickedAndBanned'
          ? 'timeline.userBanned'
          : 'timeline.userJoined';
  return (
    <TaggedText
      textKey={key}
      values={{ name, user: name, kicker: entry.senderName || entry.sender }}
      tags={{ name: nameButton(content.userId), user: nameButton(content.userId), kicker: nameButton(entry.sender) }}
    />
  );
}
