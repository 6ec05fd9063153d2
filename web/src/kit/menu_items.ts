import type { Placement } from '@floating-ui/react';
import { atom } from 'jotai';
import type { ReactNode } from 'react';

/** One line of a menu. */
export interface MenuItem {
  label?: ReactNode;
  icon?: ReactNode;
  danger?: boolean;
  disabled?: boolean;
  /** A separator line in place of an item. */
  divider?: boolean;
  submenu?: MenuItem[];
  /** Choosing it leaves the menu open. */
  keepOpen?: boolean;
  onClick?: (menu: HTMLElement) => void;
}

export interface AnchorRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** An open menu: its items, where it stands, and on which side of that place. */
export interface MenuRequest {
  items: MenuItem[];
  anchor: AnchorRect;
  placement: Placement;
}

/** The one context menu of the page, or null. */
export const contextMenuAtom = atom<MenuRequest | null>(null);

/** Items the keyboard can reach. */
export function isSelectable(item: MenuItem): boolean {
  return !item.divider && !item.disabled;
}

/** The next reachable item downwards; stays on the last. From nothing, the first. */
export function nextItem(items: readonly MenuItem[], from: number | null): number | null {
  for (let i = from === null ? 0 : from + 1; i < items.length; i++) if (isSelectable(items[i])) return i;
  return from;
}

/** The previous reachable item; from the first (or nothing), the last. */
export function previousItem(items: readonly MenuItem[], from: number | null): number | null {
  if (from !== null) for (let i = from - 1; i >= 0; i--) if (isSelectable(items[i])) return i;
  return lastItem(items);
}

export function firstItem(items: readonly MenuItem[]): number | null {
  return nextItem(items, null) ?? null;
}

export function lastItem(items: readonly MenuItem[]): number | null {
  for (let i = items.length - 1; i >= 0; i--) if (isSelectable(items[i])) return i;
  return null;
}

/** The rectangle of an element, as an anchor for a menu. */
export function anchorOf(element: Element): AnchorRect {
  const rect = element.getBoundingClientRect();
  return { x: rect.x, y: rect.y, width: rect.width, height: rect.height };
}

/** The point of a pointer event, as an anchor for a menu. */
export function anchorAt(x: number, y: number): AnchorRect {
  return { x, y, width: 0, height: 0 };
}
