import './spaces.css';

import { closestCenter, DndContext, PointerSensor, useSensor, useSensors, type DragEndEvent } from '@dnd-kit/core';
import { arrayMove, SortableContext, useSortable, verticalListSortingStrategy } from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import type { MouseEvent, ReactNode } from 'react';
import { useTranslation } from 'react-i18next';

import { Avatar } from '../kit/Avatar';
import { classNames } from '../kit/class_names';
import { IconCompass, IconHome, IconMessageCircle, IconPhone, IconPin, IconPlus } from '../kit/icons';
import { Tooltip } from '../kit/Tooltip';
import type { Dot, RailSpace } from './rail_items';

export interface SpacesListModel {
  /** "home", "dms" or the current space's id. */
  current: string;
  spaces: RailSpace[];
  homeDot: Dot;
  directDot: Dot;
  dotOf(spaceId: string): Dot;
  actions: {
    home(): void;
    directMessages(): void;
    space(spaceId: string): void;
    menu(spaceId: string, event: MouseEvent<HTMLElement>): void;
    /** The pointer or the focus came to a space: its tree may be fetched ahead. */
    warm(spaceId: string): void;
    /** A space was dropped elsewhere in the bar: the ids in their new order. */
    reorder(ids: string[], moved: string): void;
    /** Creating or joining a space and exploring rooms; their buttons show disabled when absent. */
    addSpace?(): void;
    explore?(): void;
  };
}

function RailButton({
  label,
  active,
  dot,
  className,
  children,
  ...handlers
}: {
  label: string;
  active?: boolean;
  dot?: Dot;
  className?: string;
  children: ReactNode;
  /** Without it the button shows disabled, its tooltip still naming what it will do. */
  onClick?(): void;
  onContextMenu?(event: MouseEvent<HTMLElement>): void;
  onMouseEnter?(): void;
  onFocus?(): void;
}) {
  const { t } = useTranslation();
  return (
    <Tooltip content={label} placement="right">
      <button
        type="button"
        className={classNames('hv-rail-button', active && 'hv-rail-button-active', className)}
        aria-label={label}
        aria-current={active ? 'page' : undefined}
        aria-description={dot?.call ? t('voice.callActive') : undefined}
        disabled={!handlers.onClick}
        {...handlers}
      >
        <span className="hv-rail-pill" aria-hidden="true" />
        {children}
        {dot?.call && (
          <span className="hv-rail-call" data-testid="rail-call-badge" aria-hidden="true">
            <IconPhone size={10} />
          </span>
        )}
        {dot?.unread && <span className={classNames('hv-rail-dot', dot.mention && 'hv-rail-dot-mention')} aria-hidden="true" />}
      </button>
    </Tooltip>
  );
}

/** A space of the bar that can be dragged (after the pointer moved 5 pixels) to a new place. */
function SortableSpace({ space, model }: { space: RailSpace; model: SpacesListModel }) {
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({ id: space.id });
  const { actions } = model;
  return (
    <div
      ref={setNodeRef}
      className={classNames('hv-rail-sortable', isDragging && 'hv-rail-dragging')}
      style={{ transform: CSS.Translate.toString(transform), transition }}
      {...attributes}
      {...listeners}
      tabIndex={-1}
      role="presentation"
    >
      <RailButton
        label={space.name}
        active={model.current === space.id}
        dot={model.dotOf(space.id)}
        onClick={() => actions.space(space.id)}
        onContextMenu={(event) => {
          event.preventDefault();
          actions.menu(space.id, event);
        }}
        onMouseEnter={() => actions.warm(space.id)}
        onFocus={() => actions.warm(space.id)}
      >
        <span className="hv-rail-avatar" data-space-id={space.id}>
          <Avatar name={space.name} mxcUrl={space.avatarUrl} size="fill" />
        </span>
        {space.pinned && (
          <span className="hv-rail-pin" aria-hidden="true">
            <IconPin size={10} />
          </span>
        )}
      </RailButton>
    </div>
  );
}

/** The column of sidebar views: Home, Direct Messages, the spaces, and the buttons to add a
 * space and to explore. */
export function SpacesListView(model: SpacesListModel) {
  const { current, spaces, homeDot, directDot, actions } = model;
  const { t } = useTranslation();
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 5 } }));
  const onDragEnd = ({ active, over }: DragEndEvent) => {
    if (!over || active.id === over.id) return;
    const ids = spaces.map((space) => space.id);
    const from = ids.indexOf(String(active.id));
    const to = ids.indexOf(String(over.id));
    if (from < 0 || to < 0) return;
    actions.reorder(arrayMove(ids, from, to), String(active.id));
  };
  return (
    <nav className="hv-space-rail" aria-label={t('room.navigation')}>
      <div className="hv-rail-scroll">
        <RailButton label={t('room.home')} active={current === 'home'} dot={homeDot} className="hv-rail-wide-only" onClick={actions.home}>
          <IconHome size={22} aria-hidden="true" />
        </RailButton>
        <RailButton
          label={t('room.dm.directMessages')}
          active={current === 'dms'}
          dot={directDot}
          className="hv-rail-wide-only"
          onClick={actions.directMessages}
        >
          <IconMessageCircle size={22} aria-hidden="true" />
        </RailButton>
        {spaces.length > 0 && <hr className="hv-rail-separator" />}
        <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd}>
          <SortableContext items={spaces.map((space) => space.id)} strategy={verticalListSortingStrategy}>
            {spaces.map((space) => (
              <SortableSpace key={space.id} space={space} model={model} />
            ))}
          </SortableContext>
        </DndContext>
      </div>
      <div className="hv-rail-footer">
        <RailButton label={t('room.space.chooseCreateJoin')} className="hv-rail-action" onClick={actions.addSpace}>
          <IconPlus size={22} aria-hidden="true" />
        </RailButton>
        <RailButton label={t('explore.title')} className="hv-rail-action" onClick={actions.explore}>
          <IconCompass size={22} aria-hidden="true" />
        </RailButton>
      </div>
    </nav>
  );
}
