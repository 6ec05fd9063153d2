import '../../timeline/timeline.css';
import '../../message_body/message_body.css';

import { useQuery } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';

import { queryKeys } from '../../hooks/query_keys';
import { useOptionalClient, useOwnUserId } from '../../hooks/use_client';
import { AvatarView } from '../../kit/Avatar';
import { usernameColour } from '../../kit/avatar_colour';
import { classNames } from '../../kit/class_names';
import { clockTime } from '../../kit/format';
import { userLink } from '../../links/permalink';
import { renderPlainHtml } from '../../message_body/body_source';
import { RichText } from '../../message_body/RichText';
import type { MessageLayout } from '../../settings/synced_settings';
import { localpart } from '../../state/room_records';

/** The made-up person who writes to the user in the preview. */
const OTHER = { userId: '@mira:halvorsine.org', name: 'Mira' };

const MENTION_MARK = '\uE000';

/** A preview text as HTML with the mention as a link to the person, which the body turns into
 * a pill. */
function withMention(text: string, userId: string, name: string): string {
  const link = `<a href="${userLink(userId)}">${renderPlainHtml(name)}</a>`;
  return renderPlainHtml(text).replace(MENTION_MARK, link);
}

function useOwnName(userId: string): string {
  const client = useOptionalClient();
  const profile = useQuery({
    queryKey: queryKeys.ownProfile(),
    queryFn: () => client!.ownProfile<{ displayName?: string | null; avatarUrl?: string | null }>(),
    enabled: !!client,
    retry: false,
    staleTime: 60_000,
  });
  return profile.data?.displayName || localpart(userId) || 'you';
}

interface PreviewRow {
  userId: string;
  name: string;
  minutesAgo: number;
  html: string;
  own: boolean;
  mentionsMe: boolean;
}

/** Two sample messages drawn like the timeline in the chosen layout, so every choice on the
 * page shows at once: the layout, text size, spacing, name colours and prettified links. */
export function MessagePreview({ layout, colourNames }: { layout: MessageLayout; colourNames: boolean }) {
  const { t } = useTranslation();
  const ownUserId = useOwnUserId() || '@you:halvorsine.org';
  const ownName = useOwnName(ownUserId);
  const rows: PreviewRow[] = [
    {
      ...OTHER,
      minutesAgo: 2,
      html: withMention(t('settings.appearance.previewOtherMessage', { mention: MENTION_MARK }), ownUserId, ownName),
      own: false,
      mentionsMe: true,
    },
    {
      userId: ownUserId,
      name: ownName,
      minutesAgo: 1,
      html: withMention(t('settings.appearance.previewOwnMessage', { mention: MENTION_MARK }), OTHER.userId, OTHER.name),
      own: true,
      mentionsMe: false,
    },
  ];
  const compact = layout === 'compact';
  const now = Date.now();
  return (
    <div className={`hv-appearance-preview hv-timeline hv-layout-${layout}`} aria-hidden="true" inert>
      {rows.map((row) => (
        <div key={row.userId} className={classNames('hv-row', row.own && 'hv-row-own', row.mentionsMe && 'hv-row-mention')}>
          <div className="hv-message">
            {!compact && (
              <div className="hv-message-gutter">
                <AvatarView name={row.name} userId={row.userId} size="md" showPresence={false} />
              </div>
            )}
            <div className="hv-message-main">
              <div className="hv-message-header">
                {compact && <span className="hv-row-time">{clockTime(now - row.minutesAgo * 60_000)}</span>}
                <span className="hv-sender-name" style={colourNames ? { color: usernameColour(row.userId) } : undefined}>
                  {row.name}
                </span>
                {!compact && <span className="hv-row-time">{clockTime(now - row.minutesAgo * 60_000)}</span>}
              </div>
              <div className="hv-message-body">
                <RichText html={row.html} ownUserId={ownUserId} />
              </div>
            </div>
          </div>
        </div>
      ))}
    </div>
  );
}
