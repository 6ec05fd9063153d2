import {
  autoUpdate,
  flip,
  FloatingPortal,
  offset,
  shift,
  size,
  useDismiss,
  useFloating,
  useInteractions,
  type Placement,
} from '@floating-ui/react';
import type { AriaRole, ReactNode } from 'react';

import { classNames } from './class_names';

export interface PopoverProps {
  anchor: Element | null;
  open: boolean;
  onClose: () => void;
  placement?: Placement;
  role?: AriaRole;
  /** As wide as the anchor. */
  matchWidth?: boolean;
  maxHeight?: number;
  className?: string;
  children: ReactNode;
}

/** A floating panel beside its anchor, kept inside the window; a press outside both, or
 * Escape, closes it. */
export function Popover({
  anchor,
  open,
  onClose,
  placement = 'bottom-start',
  role = 'dialog',
  matchWidth,
  maxHeight,
  className,
  children,
}: PopoverProps) {
  const { refs, floatingStyles, context } = useFloating({
    open,
    onOpenChange: (next) => {
      if (!next) onClose();
    },
    elements: { reference: anchor },
    placement,
    middleware: [
      offset(8),
      flip({ padding: 8 }),
      shift({ padding: 8 }),
      size({
        padding: 8,
        apply({ availableWidth, availableHeight, rects, elements }) {
          const height = maxHeight === undefined ? availableHeight : Math.min(availableHeight, maxHeight);
          Object.assign(elements.floating.style, {
            maxWidth: `${Math.max(0, availableWidth)}px`,
            maxHeight: `${Math.max(0, height)}px`,
            width: matchWidth ? `${rects.reference.width}px` : '',
          });
        },
      }),
    ],
    whileElementsMounted: autoUpdate,
  });
  const { getFloatingProps } = useInteractions([useDismiss(context, { outsidePress: true, escapeKey: true })]);
  if (!open) return null;
  return (
    <FloatingPortal>
      <div
        ref={refs.setFloating}
        role={role}
        className={classNames('hv-popover', className)}
        style={floatingStyles}
        {...getFloatingProps()}
      >
        {children}
      </div>
    </FloatingPortal>
  );
}
