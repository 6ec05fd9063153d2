import { autoUpdate, flip, FloatingPortal, offset, shift, useFloating, type Placement } from '@floating-ui/react';
import { useAtom, useSetAtom } from 'jotai';
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent, type RefObject } from 'react';

import { classNames } from './class_names';
import { IconChevronRight } from './icons';
import {
  contextMenuAtom,
  firstItem,
  isSelectable,
  lastItem,
  nextItem,
  previousItem,
  type AnchorRect,
  type MenuItem,
  type MenuRequest,
} from './menu_items';
import { windowIsNarrow } from './pointer';

/** How long a submenu stays open after the pointer left its item. */
const SUBMENU_CLOSE_DELAY_MS = 150;
/** Presses inside the emoji picker (which a menu may open) do not close the menu. */
const KEEPS_MENU_OPEN = '[data-emoji-picker]';

/** Opens and closes the page's one context menu. */
export function useContextMenu() {
  const set = useSetAtom(contextMenuAtom);
  return useMemo(
    () => ({
      open: (items: MenuItem[], anchor: AnchorRect, placement: Placement = 'bottom-start') =>
        set({ items, anchor, placement }),
      close: () => set(null),
    }),
    [set],
  );
}

const requestKeys = new WeakMap<MenuRequest, number>();
let nextRequestKey = 1;
function keyOf(request: MenuRequest): number {
  let key = requestKeys.get(request);
  if (key === undefined) requestKeys.set(request, (key = nextRequestKey++));
  return key;
}

/** Shows the page's context menu; mounted once by the layout. */
export function ContextMenuHost() {
  const [request, setRequest] = useAtom(contextMenuAtom);
  if (!request) return null;
  return <ContextMenu key={keyOf(request)} request={request} onClose={() => setRequest(null)} />;
}

function toRect(anchor: AnchorRect) {
  return {
    x: anchor.x,
    y: anchor.y,
    width: anchor.width,
    height: anchor.height,
    top: anchor.y,
    left: anchor.x,
    right: anchor.x + anchor.width,
    bottom: anchor.y + anchor.height,
  };
}

/** Closes the menu on a press or context-menu press outside it, on losing the window's focus
 * and on scrolling outside it. */
function useCloseOutside(root: RefObject<HTMLElement | null>, onClose: () => void) {
  useEffect(() => {
    const outside = (target: EventTarget | null) =>
      target instanceof Node &&
      !root.current?.contains(target) &&
      !(target instanceof Element && target.closest(KEEPS_MENU_OPEN));
    const onPress = (event: Event) => {
      if (outside(event.target)) onClose();
    };
    const onScroll = (event: Event) => {
      if (event.target === document || outside(event.target)) onClose();
    };
    document.addEventListener('pointerdown', onPress, true);
    document.addEventListener('contextmenu', onPress, true);
    document.addEventListener('scroll', onScroll, true);
    window.addEventListener('blur', onClose);
    return () => {
      document.removeEventListener('pointerdown', onPress, true);
      document.removeEventListener('contextmenu', onPress, true);
      document.removeEventListener('scroll', onScroll, true);
      window.removeEventListener('blur', onClose);
    };
  }, [root, onClose]);
}

export interface ContextMenuProps {
  request: MenuRequest;
  onClose: () => void;
}

/** A menu at an anchor rectangle; a sheet from the bottom on narrow windows. */
export function ContextMenu({ request, onClose }: ContextMenuProps) {
  const root = useRef<HTMLDivElement>(null);
  const narrow = windowIsNarrow();
  const { refs, floatingStyles } = useFloating({
    placement: request.placement,
    strategy: 'fixed',
    middleware: [offset(8), flip({ padding: 8 }), shift({ padding: 8 })],
    whileElementsMounted: autoUpdate,
  });
  useLayoutEffect(() => {
    refs.setPositionReference({ getBoundingClientRect: () => toRect(request.anchor) });
  }, [refs, request.anchor]);
  useCloseOutside(root, onClose);

  return (
    <FloatingPortal>
      <div
        ref={(element) => {
          root.current = element;
          if (!narrow) refs.setFloating(element);
        }}
        className={classNames('hv-menu-root', narrow && 'hv-menu-sheet')}
        style={narrow ? undefined : floatingStyles}
      >
        <MenuList items={request.items} depth={0} root={root} onCloseAll={onClose} />
      </div>
    </FloatingPortal>
  );
}

interface MenuListProps {
  items: MenuItem[];
  depth: number;
  root: RefObject<HTMLDivElement | null>;
  onCloseAll: () => void;
  /** Left arrow in a submenu: back to its item. */
  onBack?: () => void;
  /** Opened from the keyboard: start on the first item. */
  startOnFirst?: boolean;
}

function MenuList({ items, depth, root, onCloseAll, onBack, startOnFirst }: MenuListProps) {
  const [active, setActive] = useState<number | null>(startOnFirst ? firstItem(items) : null);
  const [openSub, setOpenSub] = useState<{ index: number; fromKeyboard: boolean } | null>(null);
  const itemElements = useRef<(HTMLButtonElement | null)[]>([]);
  const list = useRef<HTMLDivElement>(null);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    if (active !== null) itemElements.current[active]?.focus();
    else list.current?.focus();
  }, [active]);
  useEffect(
    () => () => {
      if (closeTimer.current !== null) clearTimeout(closeTimer.current);
    },
    [],
  );

  const cancelSubClose = () => {
    if (closeTimer.current !== null) clearTimeout(closeTimer.current);
    closeTimer.current = null;
  };

  const choose = (index: number, fromKeyboard: boolean) => {
    const item = items[index];
    if (!item || !isSelectable(item)) return;
    if (item.submenu) {
      setOpenSub({ index, fromKeyboard });
      return;
    }
    const menu = root.current;
    if (!item.keepOpen) onCloseAll();
    if (menu) item.onClick?.(menu);
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (openSub && event.target !== list.current && !itemElements.current.includes(event.target as HTMLButtonElement)) {
      return; // the submenu's own keys
    }
    const handled = () => {
      event.preventDefault();
      event.stopPropagation();
    };
    switch (event.key) {
      case 'ArrowDown':
        handled();
        setActive(nextItem(items, active));
        return;
      case 'ArrowUp':
        handled();
        setActive(previousItem(items, active));
        return;
      case 'Home':
        handled();
        setActive(firstItem(items));
        return;
      case 'End':
        handled();
        setActive(lastItem(items));
        return;
      case 'ArrowRight':
        handled();
        if (active !== null && items[active].submenu && isSelectable(items[active])) setOpenSub({ index: active, fromKeyboard: true });
        return;
      case 'ArrowLeft':
        handled();
        onBack?.();
        return;
      case 'Enter':
      case ' ':
        handled();
        if (active !== null) choose(active, true);
        return;
      case 'Escape':
        handled();
        onCloseAll();
        return;
    }
  };

  return (
    <div ref={list} role="menu" tabIndex={-1} className="hv-menu" onKeyDown={onKeyDown}>
      {items.map((item, index) =>
        item.divider ? (
          <div key={index} role="separator" className="hv-menu-divider" />
        ) : (
          <div key={index} className="hv-menu-item-slot">
            <button
              ref={(element) => {
                itemElements.current[index] = element;
              }}
              type="button"
              role="menuitem"
              tabIndex={index === active ? 0 : -1}
              aria-disabled={item.disabled || undefined}
              aria-haspopup={item.submenu ? 'menu' : undefined}
              aria-expanded={item.submenu ? openSub?.index === index : undefined}
              className={classNames('hv-menu-item', item.danger && 'hv-menu-item-danger', item.disabled && 'hv-menu-item-disabled')}
              onPointerEnter={() => {
                if (!isSelectable(item)) return;
                setActive(index);
                if (item.submenu) {
                  cancelSubClose();
                  setOpenSub({ index, fromKeyboard: false });
                } else if (openSub && openSub.index !== index) {
                  setOpenSub(null);
                }
              }}
              onPointerLeave={() => {
                if (!item.submenu || openSub?.index !== index) return;
                cancelSubClose();
                closeTimer.current = setTimeout(() => setOpenSub(null), SUBMENU_CLOSE_DELAY_MS);
              }}
              onClick={() => choose(index, false)}
            >
              {item.icon != null && <span className="hv-menu-item-icon">{item.icon}</span>}
              <span className="hv-menu-item-label">{item.label}</span>
              {item.submenu && <IconChevronRight size={14} aria-hidden="true" />}
            </button>
            {item.submenu && openSub?.index === index && (
              <Submenu
                anchor={itemElements.current[index]}
                onPointerEnter={cancelSubClose}
                items={item.submenu}
                depth={depth + 1}
                root={root}
                onCloseAll={onCloseAll}
                startOnFirst={openSub.fromKeyboard}
                onBack={() => {
                  setOpenSub(null);
                  itemElements.current[index]?.focus();
                }}
              />
            )}
          </div>
        ),
      )}
    </div>
  );
}

interface SubmenuProps extends MenuListProps {
  anchor: HTMLElement | null;
  onPointerEnter: () => void;
}

/** A submenu to the right of its item. */
function Submenu({ anchor, onPointerEnter, ...list }: SubmenuProps) {
  const { refs, floatingStyles } = useFloating({
    placement: 'right-start',
    strategy: 'fixed',
    elements: { reference: anchor },
    middleware: [offset(6), flip({ padding: 8 }), shift({ padding: 8 })],
    whileElementsMounted: autoUpdate,
  });
  return (
    <div ref={refs.setFloating} className="hv-submenu" style={floatingStyles} onPointerEnter={onPointerEnter}>
      <MenuList {...list} />
    </div>
  );
}
