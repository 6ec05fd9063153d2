/** The joined members of a room under role headers, virtualised; a row opens the profile popup. */
import { useVirtualizer } from '@tanstack/react-virtual';
import { useSetAtom } from 'jotai';
import { useEffect, useMemo, useRef, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { useMembers, useRoomSettings } from '../hooks/core_queries';
import { Avatar } from '../kit/Avatar';
import { Tooltip } from '../kit/Tooltip';
import { usePreferences } from '../settings/preferences';
import { useCustomStatusOf } from '../user_settings/account/use_custom_status';
import { usePresenceOf } from './member_presence';
import { foundersOf, memberRows, roleLabel, type MemberRow } from './member_roles';
import { anchorRectOf, profilePopupAtom } from './profile_state';

const ROW_HEIGHTS = {
  compact: { header: 28, member: 36 },
  default: { header: 32, member: 44 },
  spacious: { header: 36, member: 52 },
} as const;

/** A member's custom status under their name; read only for the rows on screen. */
function MemberStatus({ userId, presenceMessage }: { userId: string; presenceMessage?: string }) {
  const text = useCustomStatusOf(userId, presenceMessage);
  return text ? (
    <span className="hv-member-status" title={text}>
      {text}
    </span>
  ) : null;
}

function SkeletonRows() {
  return (
    <div className="hv-members-skeleton" aria-hidden="true">
      {Array.from({ length: 6 }, (_, index) => (
        <div key={index} className="hv-members-skeleton-row">
          <span className="hv-members-skeleton-avatar" />
          <span className="hv-members-skeleton-name" />
        </div>
      ))}
    </div>
  );
}

export function MembersList({ roomId }: { roomId: string }) {
  const { t } = useTranslation();
  const members = useMembers(roomId);
  const settings = useRoomSettings(roomId).data;
  const [preferences] = usePreferences();
  const openProfile = useSetAtom(profilePopupAtom);
  const rows = useMemo(() => memberRows(members.data ?? [], foundersOf(settings)), [members.data, settings]);
  const memberIds = useMemo(() => rows.flatMap((row) => (row.kind === 'member' ? [row.member.userId] : [])), [rows]);
  const presence = usePresenceOf(memberIds);
  const scroller = useRef<HTMLDivElement>(null);
  const heights = ROW_HEIGHTS[preferences.uiDensity] ?? ROW_HEIGHTS.default;
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: (index) => (rows[index].kind === 'header' ? heights.header : heights.member),
    overscan: 5,
  });

  useEffect(() => {
    scroller.current?.scrollTo({ top: 0 });
  }, [roomId]);

  if (!members.data && members.isLoading) return <SkeletonRows />;
  if (rows.length === 0) return <p className="hv-panel-empty">{t('room.noMembers')}</p>;

  const open = (row: Extract<MemberRow, { kind: 'member' }>, element: HTMLElement) =>
    openProfile({ userId: row.member.userId, roomId, anchorRect: anchorRectOf(element), placement: 'left-start' });

  return (
    <div className="hv-members-scroll" ref={scroller} data-testid="members-list">
      <div style={{ height: virtualizer.getTotalSize(), position: 'relative' }}>
        {virtualizer.getVirtualItems().map((item) => {
          const row = rows[item.index];
          const style = {
            position: 'absolute' as const,
            top: 0,
            left: 0,
            right: 0,
            height: item.size,
            transform: `translateY(${item.start}px)`,
          };
          if (row.kind === 'header') {
            return (
              <div
                key={`h-${String(row.role)}`}
                className="hv-members-header"
                style={style}
                role="heading"
                aria-level={3}
              >
                <span>{roleLabel(row.role, t)}</span>
                <span className="hv-members-header-count">{row.count}</span>
              </div>
            );
          }
          const name = row.member.displayName || row.member.userId;
          const shown = presence.of(row.member.userId);
          const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
            if (event.key === 'Enter' || event.key === ' ') {
              event.preventDefault();
              open(row, event.currentTarget);
            }
          };
          return (
            <Tooltip key={row.member.userId} content={row.member.userId} placement="left">
              <div
                className="hv-member-row"
                style={style}
                role="button"
                tabIndex={0}
                data-user-id={row.member.userId}
                onClick={(event) => open(row, event.currentTarget)}
                onKeyDown={onKeyDown}
              >
                <span className="hv-member-avatar">
                  <Avatar
                    userId={row.member.userId}
                    name={name}
                    mxcUrl={row.member.avatarUrl}
                    size="fill"
                    presence={presence.showDots ? shown.presence : undefined}
                  />
                </span>
                <span className="hv-member-text">
                  <span className="hv-member-name">{name}</span>
                  <MemberStatus userId={row.member.userId} presenceMessage={shown.statusMsg} />
                </span>
              </div>
            </Tooltip>
          );
        })}
      </div>
    </div>
  );
}
