/** A header of the room list: favourites, the rooms block, a sub-space, or a custom section. */
import type { MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { Avatar } from '../kit/Avatar';
import { classNames } from '../kit/class_names';
import { IconChevronDown, IconChevronRight, IconDots, IconPlus } from '../kit/icons';
import { IconButton } from '../kit/IconButton';
import { anchorAt, anchorOf, type AnchorRect } from '../kit/menu_items';
import type { HeaderRow, SectionRow } from './list_rows';

export interface CategoryHeaderProps {
  row: HeaderRow | SectionRow;
  title: string;
  onToggle(key: string): void;
  /** The create-room button; absent where none is offered, disabled while it cannot act. */
  onCreate?: (() => void) | null;
  onMenu?: (anchor: AnchorRect) => void;
}

export function CategoryHeader({ row, title, onToggle, onCreate, onMenu }: CategoryHeaderProps) {
  const { t } = useTranslation();
  const Chevron = row.closed ? IconChevronRight : IconChevronDown;
  const depth = row.kind === 'header' ? row.depth : 0;
  const onContextMenu = onMenu
    ? (event: MouseEvent) => {
        event.preventDefault();
        onMenu(anchorAt(event.clientX, event.clientY));
      }
    : undefined;
  return (
    <div
      className={classNames('hv-category', row.kind === 'section' && 'hv-category-section')}
      style={depth > 0 ? { paddingInlineStart: `calc(var(--hv-space-3) + ${depth} * var(--hv-space-5))` } : undefined}
      onContextMenu={onContextMenu}
    >
      <button
        type="button"
        className="hv-category-toggle"
        aria-expanded={!row.closed}
        onClick={() => onToggle(row.key)}
      >
        <Chevron size={12} aria-hidden="true" />
        {row.kind === 'header' && row.role === 'space' && !row.isRoot && (
          <span className="hv-category-avatar">
            <Avatar name={title} mxcUrl={row.avatarUrl} size="fill" />
          </span>
        )}
        <span className="hv-category-title">{title}</span>
        {row.unread && row.closed && (
          <span className={classNames('hv-category-dot', row.mention && 'hv-category-dot-mention')} aria-hidden="true" />
        )}
      </button>
      <span className="hv-category-actions">
        {onMenu && (
          <IconButton label={t('room.sections.options')} size="xs" onClick={(event) => onMenu(anchorOf(event.currentTarget))}>
            <IconDots size={14} aria-hidden="true" />
          </IconButton>
        )}
        {onCreate !== undefined && (
          <IconButton label={t('room.create.title')} size="xs" disabled={!onCreate} onClick={onCreate ?? undefined}>
            <IconPlus size={14} aria-hidden="true" />
          </IconButton>
        )}
      </span>
    </div>
  );
}
