/** The room list's look: the panel header, and the rows drawn as a virtual list with drag and
 * drop ordering. It takes a model, so a test or a screenshot needs no core. */
import {
  DndContext,
  PointerSensor,
  useDraggable,
  useDroppable,
  useSensor,
  useSensors,
  type DragEndEvent,
  type DragOverEvent,
  type DragStartEvent,
} from '@dnd-kit/core';
import { useVirtualizer } from '@tanstack/react-virtual';
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';

import { markRowsPainted } from '../app/page_marks';
import { classNames } from '../kit/class_names';
import { IconDots } from '../kit/icons';
import { IconButton } from '../kit/IconButton';
import { anchorOf, type AnchorRect } from '../kit/menu_items';
import { CategoryHeader } from './CategoryHeader';
import { ChatListItem } from './ChatListItem';
import type { HeaderRow, ListRow, RoomRow, SectionRow } from './list_rows';
import type { NotificationLevel } from './notification_levels';
import { dropOutcome, reorderRows, type ReorderRow } from './reorder';
import { HEADER_GAP, type RowHeights } from './row_heights';

/** Rows drawn beyond the visible ones. */
const OVERSCAN = 5;
/** Skeleton rows shown while the list loads. */
const SKELETON_ROWS = 6;
/** Pixels the pointer moves before a drag starts. */
const DRAG_DISTANCE = 5;

export interface RoomListModel {
  title: string;
  rows: ListRow[];
  loaded: boolean;
  selectedId: string | null;
  callRoomId?: string | null;
  emptyText: string;
  showAvatars: boolean;
  heights: RowHeights;
  levelOf(row: RoomRow): NotificationLevel;
  /** Header titles by role. */
  headerTitle(row: HeaderRow | SectionRow): string;
  /** Whether rows of a scope may be dragged (space orders need the power to send them). */
  canDrag(row: ListRow): boolean;
  /** Scrolled to the top when this changes. */
  scrollKey: string;
  onOpen(row: RoomRow): void;
  onActivate(row: RoomRow): void;
  onToggle(key: string): void;
  onRoomMenu(row: RoomRow, anchor: AnchorRect): void;
  onHeaderMenu?(row: HeaderRow | SectionRow): ((anchor: AnchorRect) => void) | undefined;
  onCreate?(row: HeaderRow | SectionRow): (() => void) | null | undefined;
  onPanelMenu(anchor: AnchorRect): void;
  onDrop(rows: ReorderRow[], activeId: string, overId: string | null): void;
  onSectionDrag(dragging: boolean): void;
}

function rowId(row: ListRow): string {
  if (row.kind === 'header') return `hdr:${row.key}`;
  if (row.kind === 'section') return `sec:${row.section.tag}`;
  return row.room.id;
}

interface DragMarks {
  line: Map<string, 'before' | 'after'>;
  group: string | null;
}

/** Where the insertion line or the group highlight goes while dragging. */
function dragMarks(rows: ReorderRow[], activeId: string | null, overId: string | null): DragMarks {
  const marks: DragMarks = { line: new Map(), group: null };
  if (!activeId || !overId) return marks;
  const outcome = dropOutcome(rows, activeId, overId);
  if (!outcome) return marks;
  const from = rows.findIndex((row) => row.id === activeId);
  const to = rows.findIndex((row) => row.id === overId);
  if (outcome.type === 'move') {
    marks.group = outcome.group;
  } else if (outcome.type === 'reorder') {
    marks.line.set(overId, to > from ? 'after' : 'before');
  } else {
    // A block goes before the target's header when moving up, after its last row when down.
    let header = to;
    while (header > 0 && !(rows[header].kind === 'header' && rows[header].anchor)) header--;
    if (to < from) {
      marks.line.set(rows[header].id, 'before');
    } else {
      let end = header + 1;
      while (end < rows.length && !(rows[end].kind === 'header' && rows[end].anchor)) end++;
      marks.line.set(rows[end - 1].id, 'after');
    }
  }
  return marks;
}

function DraggableRow({
  id,
  group,
  disabled,
  mark,
  highlighted,
  children,
}: {
  id: string;
  group: string;
  disabled: boolean;
  mark?: 'before' | 'after';
  highlighted: boolean;
  children: ReactNode;
}) {
  const drag = useDraggable({ id, disabled });
  const drop = useDroppable({ id });
  const ref = useCallback(
    (node: HTMLElement | null) => {
      drag.setNodeRef(node);
      drop.setNodeRef(node);
    },
    [drag, drop],
  );
  return (
    <div
      ref={ref}
      {...drag.attributes}
      {...drag.listeners}
      role={undefined}
      tabIndex={undefined}
      aria-roledescription={undefined}
      data-group={group}
      className={classNames(
        'hv-drag-row',
        drag.isDragging && 'hv-drag-row-dragging',
        mark && `hv-drop-${mark}`,
        highlighted && 'hv-drop-group',
      )}
    >
      {children}
    </div>
  );
}

export function RoomListView({ model }: { model: RoomListModel }) {
  const { t } = useTranslation();
  const scroller = useRef<HTMLDivElement>(null);
  const [activeId, setActiveId] = useState<string | null>(null);
  const [overId, setOverId] = useState<string | null>(null);
  const reorder = useMemo(() => reorderRows(model.rows), [model.rows]);
  const marks = useMemo(() => dragMarks(reorder, activeId, overId), [reorder, activeId, overId]);
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: DRAG_DISTANCE } }));

  const size = (index: number) => {
    const row = model.rows[index];
    return row.kind === 'room' ? model.heights.room : model.heights.header + (index > 0 ? HEADER_GAP : 0);
  };
  const virtualizer = useVirtualizer({
    count: model.rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: size,
    overscan: OVERSCAN,
    getItemKey: (index) => rowId(model.rows[index]),
    initialRect: { width: 260, height: 600 },
  });
  useEffect(() => {
    virtualizer.measure();
  }, [model.heights, virtualizer]);
  useEffect(() => {
    scroller.current?.scrollTo?.({ top: 0 });
  }, [model.scrollKey]);

  /** Arrow keys move the focus through the rooms; Home and End jump. */
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const keys = ['ArrowDown', 'ArrowUp', 'Home', 'End'];
    if (!keys.includes(event.key)) return;
    const rooms = model.rows.map((row, index) => (row.kind === 'room' ? index : -1)).filter((index) => index >= 0);
    if (rooms.length === 0) return;
    event.preventDefault();
    const focused = (document.activeElement as HTMLElement | null)?.closest('[data-index]')?.getAttribute('data-index');
    const at = focused ? rooms.indexOf(Number(focused)) : -1;
    let next: number;
    if (event.key === 'Home') next = 0;
    else if (event.key === 'End') next = rooms.length - 1;
    else if (event.key === 'ArrowDown') next = at < 0 ? 0 : Math.min(rooms.length - 1, at + 1);
    else next = at < 0 ? rooms.length - 1 : Math.max(0, at - 1);
    const index = rooms[next];
    virtualizer.scrollToIndex(index, { align: 'auto' });
    const focus = () => {
      const row = scroller.current?.querySelector<HTMLElement>(`[data-index="${index}"] [role="option"]`);
      row?.focus();
      return !!row;
    };
    // A row out of view is drawn only after the scroll.
    if (!focus()) requestAnimationFrame(focus);
  };

  const onDragStart = (event: DragStartEvent) => {
    const id = String(event.active.id);
    setActiveId(id);
    if (id.startsWith('sec:') || id === 'hdr:home-rooms') model.onSectionDrag(true);
  };
  const onDragOver = (event: DragOverEvent) => setOverId(event.over ? String(event.over.id) : null);
  const endDrag = () => {
    setActiveId(null);
    setOverId(null);
    model.onSectionDrag(false);
  };
  const onDragEnd = (event: DragEndEvent) => {
    const over = event.over ? String(event.over.id) : null;
    model.onDrop(reorder, String(event.active.id), over);
    endDrag();
  };

  const focusable = model.rows.some((row) => row.kind === 'room' && row.room.id === model.selectedId);
  const firstRoom = model.rows.findIndex((row) => row.kind === 'room');

  const renderRow = (row: ListRow, index: number) => {
    if (row.kind === 'room') {
      return (
        <ChatListItem
          row={row}
          selected={row.room.id === model.selectedId}
          level={model.levelOf(row)}
          showAvatar={model.showAvatars}
          inCall={row.room.id === model.callRoomId}
          onOpen={model.onOpen}
          onActivate={model.onActivate}
          onMenu={model.onRoomMenu}
          focusFirst={!focusable && index === firstRoom}
        />
      );
    }
    return (
      <CategoryHeader
        row={row}
        title={model.headerTitle(row)}
        onToggle={model.onToggle}
        onCreate={model.onCreate?.(row)}
        onMenu={model.onHeaderMenu?.(row)}
      />
    );
  };

  let body: ReactNode;
  const hasRooms = model.rows.some((row) => row.kind === 'room');
  useEffect(() => {
    if (hasRooms) markRowsPainted();
  }, [hasRooms]);
  if (!model.loaded && !hasRooms) {
    body = (
      <div className="hv-room-list-skeleton" aria-busy="true" aria-label={t('room.loadingList')}>
        {Array.from({ length: SKELETON_ROWS }, (_, i) => (
          <div key={i} className="hv-room-row-skeleton" style={{ height: model.heights.room }}>
            <span className="hv-skeleton-disc" />
            <span className="hv-skeleton-line" style={{ width: `${45 + ((i * 17) % 40)}%` }} />
          </div>
        ))}
      </div>
    );
  } else if (!hasRooms && model.rows.every((row) => row.kind !== 'section')) {
    body = (
      <>
        {model.rows.map((row) => (
          <div key={rowId(row)}>{renderRow(row, 0)}</div>
        ))}
        <p className="hv-room-list-empty">{model.emptyText}</p>
      </>
    );
  } else {
    body = (
      <DndContext sensors={sensors} onDragStart={onDragStart} onDragOver={onDragOver} onDragEnd={onDragEnd} onDragCancel={endDrag}>
        <div className="hv-room-list-rows" style={{ height: virtualizer.getTotalSize() }}>
          {virtualizer.getVirtualItems().map((item) => {
            const row = model.rows[item.index];
            const id = rowId(row);
            const group = row.group;
            return (
              <div
                key={item.key}
                data-index={item.index}
                className={classNames('hv-room-list-slot', row.kind !== 'room' && item.index > 0 && 'hv-room-list-slot-gap')}
                style={{ transform: `translateY(${item.start}px)`, height: item.size }}
              >
                <DraggableRow
                  id={id}
                  group={group}
                  disabled={!model.canDrag(row)}
                  mark={marks.line.get(id)}
                  highlighted={marks.group !== null && marks.group === group}
                >
                  {renderRow(row, item.index)}
                </DraggableRow>
              </div>
            );
          })}
        </div>
      </DndContext>
    );
  }

  return (
    <nav className="hv-room-list" aria-label={model.title}>
      <header className="hv-pane-header hv-room-list-header">
        <h2 className="hv-pane-title hv-room-list-title">{model.title}</h2>
        <IconButton label={t('room.listOptions')} size="sm" onClick={(event) => model.onPanelMenu(anchorOf(event.currentTarget))}>
          <IconDots size={16} aria-hidden="true" />
        </IconButton>
      </header>
      <div className="hv-room-list-scroller" ref={scroller} role="listbox" aria-label={model.title} onKeyDown={onKeyDown}>
        {body}
      </div>
    </nav>
  );
}
