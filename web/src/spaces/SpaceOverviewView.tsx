import './spaces.css';

import type { MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { Avatar } from '../kit/Avatar';
import { Button } from '../kit/Button';
import { classNames } from '../kit/class_names';
import { IconAlertTriangle, IconChevronDown, IconChevronRight, IconDots, IconPlus, IconStarFilled } from '../kit/icons';
import { IconButton } from '../kit/IconButton';
import type { OverviewRoom, OverviewSection } from './overview_sections';

export interface SpaceOverviewModel {
  spaceId: string;
  /** Null while nothing is known of the space yet. */
  header: { name: string; avatarMxc: string | null; topic: string | null; memberCount: number } | null;
  joined: boolean;
  loading: boolean;
  /** The load failure's text, shown as a banner over what is cached. */
  error: string | null;
  /** The server's answer was cut short: the tree may miss rooms. */
  incomplete: boolean;
  sections: OverviewSection[];
  openKeys: ReadonlySet<string>;
  /** Rows and sections whose join or knock is running. */
  busy: ReadonlySet<string>;
  /** The user may add and remove children of the space. */
  canEdit: boolean;
  /** The sections whose rooms are being loaded. */
  loadingSections: ReadonlySet<string>;
  actions: {
    toggleSection(key: string): void;
    openRoom(room: OverviewRoom): void;
    join(roomId: string, via: string[]): void;
    knock(roomId: string, via: string[]): void;
    openSpace(spaceId: string): void;
    /** Opens the space's menu at the pressed button; null for the space itself. */
    spaceMenu(spaceId: string | null, event: MouseEvent<HTMLElement>): void;
    roomMenu(room: OverviewRoom, parentId: string, event: MouseEvent<HTMLElement>): void;
    addMenu(spaceId: string, event: MouseEvent<HTMLElement>): void;
  };
}

function Skeleton({ rows }: { rows: number }) {
  return (
    <div className="hv-space-skeleton" aria-hidden="true">
      {Array.from({ length: rows }, (_, i) => (
        <div key={i} className="hv-space-skeleton-row" />
      ))}
    </div>
  );
}

/** The overview of a space: its header, and its rooms and sub-spaces as sections. */
export function SpaceOverviewView(model: SpaceOverviewModel) {
  const { t } = useTranslation();
  const { header, joined, loading, error, incomplete, sections, actions } = model;

  if (!header && loading) {
    return (
      <div className="hv-space-overview" aria-busy="true">
        <div className="hv-space-header hv-space-header-skeleton" aria-hidden="true">
          <span className="hv-space-skeleton-avatar" />
          <span className="hv-space-skeleton-title" />
        </div>
        <Skeleton rows={5} />
      </div>
    );
  }

  return (
    <div className="hv-space-overview">
      <header className="hv-space-header">
        <Avatar name={header?.name ?? model.spaceId} mxcUrl={header?.avatarMxc} size="lg" />
        <div className="hv-space-header-text">
          <h1 className="hv-space-title">{header?.name ?? model.spaceId}</h1>
          {header && header.memberCount > 0 && (
            <div className="hv-space-members">{t('room.settings.membersCount', { count: header.memberCount })}</div>
          )}
          {header?.topic && <p className="hv-space-topic">{header.topic}</p>}
        </div>
        <div className="hv-space-header-actions">
          {joined ? (
            <>
              {model.canEdit && (
                <Button variant="secondary" size="sm" onClick={(event) => actions.addMenu(model.spaceId, event)}>
                  <IconPlus size={16} aria-hidden="true" />
                  {t('common.add')}
                </Button>
              )}
              <IconButton label={t('common.more')} bordered onClick={(event) => actions.spaceMenu(null, event)}>
                <IconDots size={18} />
              </IconButton>
            </>
          ) : (
            header && (
              <Button loading={model.busy.has(model.spaceId)} onClick={() => actions.join(model.spaceId, [])}>
                {t('explore.join')}
              </Button>
            )
          )}
        </div>
      </header>

      {error && (
        <div className="hv-space-banner hv-space-banner-error" role="alert">
          <IconAlertTriangle size={16} aria-hidden="true" />
          {t('room.space.loadFailed', { error })}
        </div>
      )}
      {incomplete && !error && (
        <div className="hv-space-banner" role="status">
          <IconAlertTriangle size={16} aria-hidden="true" />
          {t('room.space.incomplete')}
        </div>
      )}

      {!joined && !header && (
        <div className="hv-space-empty">
          <p>{t('room.space.noPreview')}</p>
          <Button loading={model.busy.has(model.spaceId)} onClick={() => actions.join(model.spaceId, [])}>
            {t('explore.join')}
          </Button>
        </div>
      )}
      {(joined || header) && (
        <div className="hv-space-sections">
          {sections.map((section) => (
            <SectionView key={section.key} section={section} model={model} />
          ))}
          {loading && sections.every((section) => section.rooms.length === 0) && <Skeleton rows={5} />}
        </div>
      )}
    </div>
  );
}

function SectionView({ section, model }: { section: OverviewSection; model: SpaceOverviewModel }) {
  const { t } = useTranslation();
  const open = model.openKeys.has(section.key);
  const { actions } = model;
  const parentId = section.spaceId ?? model.spaceId;
  const Chevron = open ? IconChevronDown : IconChevronRight;
  if (section.spaceId === null && section.rooms.length === 0 && model.sections.length > 1) return null;
  return (
    <section
      className={classNames('hv-space-section', section.depth > 0 && 'hv-space-subsection')}
      style={{ marginLeft: `calc(${Math.max(0, section.depth - 1)} * var(--hv-space-8))` }}
      data-section={section.key}
    >
      <div className="hv-space-section-header">
        <button
          type="button"
          className="hv-space-section-toggle"
          aria-expanded={open}
          onClick={() => actions.toggleSection(section.key)}
        >
          <Chevron size={16} aria-hidden="true" />
          {section.spaceId === null ? (
            <span className="hv-space-section-title">{t('room.title')}</span>
          ) : (
            <>
              <Avatar name={section.spaceName} mxcUrl={section.spaceAvatarMxc} size="xs" />
              <span className="hv-space-section-title">{section.spaceName}</span>
              {section.isSuggested && (
                <IconStarFilled size={12} className="hv-space-star" aria-label={t('room.suggested')} />
              )}
              {section.memberCount > 0 && (
                <span className="hv-space-count">{t('room.settings.membersCount', { count: section.memberCount })}</span>
              )}
            </>
          )}
        </button>
        {section.spaceId !== null && (
          <div className="hv-space-section-actions">
            <Button variant="ghost" size="sm" onClick={() => actions.openSpace(section.spaceId as string)}>
              {t('room.open')}
            </Button>
            {!section.isJoined && (
              <Button
                size="sm"
                loading={model.busy.has(section.spaceId)}
                onClick={() => actions.join(section.spaceId as string, section.viaServers)}
              >
                {t('explore.join')}
              </Button>
            )}
            {section.isJoined && model.canEdit && (
              <IconButton label={t('room.space.add')} size="sm" onClick={(event) => actions.addMenu(section.spaceId as string, event)}>
                <IconPlus size={16} />
              </IconButton>
            )}
            {section.isJoined && (
              <IconButton label={t('common.more')} size="sm" onClick={(event) => actions.spaceMenu(section.spaceId, event)}>
                <IconDots size={16} />
              </IconButton>
            )}
          </div>
        )}
      </div>
      {open && (
        <ul className="hv-space-rooms">
          {model.loadingSections.has(section.key) && section.rooms.length === 0 && <Skeleton rows={3} />}
          {section.rooms.map((room) => (
            <RoomRow key={room.roomId} room={room} parentId={parentId} model={model} />
          ))}
        </ul>
      )}
    </section>
  );
}

function RoomRow({ room, parentId, model }: { room: OverviewRoom; parentId: string; model: SpaceOverviewModel }) {
  const { t } = useTranslation();
  const { actions } = model;
  const busy = model.busy.has(room.roomId);
  return (
    <li
      className={classNames('hv-space-room', room.isJoined && 'hv-space-room-joined')}
      data-room-id={room.roomId}
      onClick={room.isJoined ? () => actions.openRoom(room) : undefined}
      onKeyDown={
        room.isJoined
          ? (event) => {
              if (event.key === 'Enter') actions.openRoom(room);
            }
          : undefined
      }
      tabIndex={room.isJoined ? 0 : undefined}
    >
      <Avatar name={room.name} mxcUrl={room.avatarMxc} size="sm" />
      <div className="hv-space-room-text">
        <div className="hv-space-room-name">
          <span className="hv-space-room-title">{room.name}</span>
          {room.isSuggested && <IconStarFilled size={12} className="hv-space-star" aria-label={t('room.suggested')} />}
          {room.memberCount > 0 && (
            <span className="hv-space-count">{t('room.settings.membersCount', { count: room.memberCount })}</span>
          )}
        </div>
        {room.topic && <div className="hv-space-room-topic">{room.topic}</div>}
      </div>
      <div className="hv-space-room-actions">
        {room.isJoined ? (
          <IconButton
            label={t('common.more')}
            size="sm"
            onClick={(event) => {
              event.stopPropagation();
              actions.roomMenu(room, parentId, event);
            }}
          >
            <IconDots size={16} />
          </IconButton>
        ) : room.isKnocking ? (
          <Button variant="secondary" size="sm" disabled>
            {t('explore.knocking')}
          </Button>
        ) : room.joinRule === 'knock' ? (
          <Button variant="secondary" size="sm" loading={busy} onClick={() => actions.knock(room.roomId, room.viaServers)}>
            {t('explore.knock')}
          </Button>
        ) : (
          <Button size="sm" loading={busy} onClick={() => actions.join(room.roomId, room.viaServers)}>
            {t('explore.join')}
          </Button>
        )}
      </div>
    </li>
  );
}
