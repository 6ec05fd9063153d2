/** The message being replied to, above the composer's field. */
import { useTranslation } from 'react-i18next';

import { TaggedText } from '../i18n/tagged_text';
import { usernameColour } from '../kit/avatar_colour';
import { IconX } from '../kit/icons';
import { IconButton } from '../kit/IconButton';
import type { ReplyTarget } from './use_composer_send';

export function ReplyPreview({ target, onCancel }: { target: ReplyTarget; onCancel(): void }) {
  const { t } = useTranslation();
  return (
    <div className="hv-composer-reply" data-testid="reply-preview">
      <div className="hv-composer-reply-text">
        <span className="hv-composer-reply-title">
          <TaggedText
            textKey="composer.replyingTo"
            values={{ name: target.senderName || target.sender }}
            tags={{ name: (name) => <strong style={{ color: usernameColour(target.sender) }}>{name}</strong> }}
          />
        </span>
        {target.text && <span className="hv-composer-reply-body">{target.text}</span>}
      </div>
      <IconButton label={t('composer.cancelReply')} size="sm" onClick={onCancel}>
        <IconX size={16} aria-hidden="true" />
      </IconButton>
    </div>
  );
}
