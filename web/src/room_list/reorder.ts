/** What a drop in the room list does, from the dragged row and the row under the pointer. */
import type { ListRow, SortScope } from './list_rows';

export interface ReorderRow {
  /** "hdr:" and a category key, "sec:" and a section tag, or a room id. */
  id: string;
  kind: 'header' | 'room';
  /** The drop group: "fav", "rooms", "subspaces", "dms" or "section:" and a tag. */
  group: string;
  /** A room's sort scope. */
  section?: SortScope | null;
  /** For a header that moves as a block: the section tag, or "chats". */
  anchor?: string;
}

export function reorderRows(rows: readonly ListRow[]): ReorderRow[] {
  return rows.map((row) => {
    switch (row.kind) {
      case 'header':
        return { id: `hdr:${row.key}`, kind: 'header', group: row.group, anchor: row.anchor };
      case 'section':
        return { id: `sec:${row.section.tag}`, kind: 'header', group: row.group, anchor: row.anchor };
      default:
        return { id: row.room.id, kind: 'room', group: row.group, section: row.scope };
    }
  });
}

export type DropOutcome =
  | { type: 'anchors'; order: string[] }
  | { type: 'reorder'; scope: SortScope; moved: string; target: string }
  | { type: 'move'; roomId: string; group: string };

/** The anchors in row order. */
export function anchorOrder(rows: readonly ReorderRow[]): string[] {
  return rows.filter((row) => row.kind === 'header' && row.anchor).map((row) => row.anchor!);
}

/** The anchor of the block a row stands in: the nearest anchored header at or above it. */
function blockAnchor(rows: readonly ReorderRow[], index: number): string | undefined {
  for (let i = index; i >= 0; i--) {
    const row = rows[i];
    if (row.kind === 'header') return row.anchor;
  }
  return undefined;
}

/** Moves `moved` to the place of `target` (after it when moving down, before it when up). */
export function moveInList<T>(list: readonly T[], moved: T, target: T): T[] {
  const from = list.indexOf(moved);
  const to = list.indexOf(target);
  if (from < 0 || to < 0 || from === to) return [...list];
  const next = [...list];
  next.splice(from, 1);
  next.splice(to, 0, moved);
  return next;
}

export function dropOutcome(rows: readonly ReorderRow[], activeId: string, overId: string | null): DropOutcome | null {
  if (overId === null || overId === activeId) return null;
  const from = rows.findIndex((row) => row.id === activeId);
  const to = rows.findIndex((row) => row.id === overId);
  if (from < 0 || to < 0) return null;
  const active = rows[from];
  const over = rows[to];

  if (active.kind === 'header') {
    if (!active.anchor) return null;
    const target = blockAnchor(rows, to);
    if (!target || target === active.anchor) return null;
    return { type: 'anchors', order: moveInList(anchorOrder(rows), active.anchor, target) };
  }
  if (over.kind === 'room' && over.group === active.group) {
    if (!active.section || active.section !== over.section) return null;
    return { type: 'reorder', scope: active.section, moved: active.id, target: over.id };
  }
  if (over.group !== active.group && over.group !== 'dms' && active.group !== 'dms') {
    return { type: 'move', roomId: active.id, group: over.group };
  }
  return null;
}
