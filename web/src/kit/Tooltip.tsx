import {
  arrow,
  autoUpdate,
  flip,
  FloatingArrow,
  FloatingPortal,
  offset,
  shift,
  useFloating,
  useMergeRefs,
  type Placement,
} from '@floating-ui/react';
import {
  cloneElement,
  isValidElement,
  useEffect,
  useId,
  useRef,
  useState,
  type ReactElement,
  type ReactNode,
  type Ref,
  type SyntheticEvent,
} from 'react';

import { usePrimaryPointerIsCoarse } from './pointer';

/** After a press, the pointer must be away this long before the tooltip may show again. */
const PRESS_REARM_MS = 250;
/** Focus that follows a press this closely came from the pointer, not the keyboard. */
const PRESS_FOCUS_WINDOW_MS = 500;

export interface TooltipProps {
  content: ReactNode;
  placement?: Placement;
  delay?: number;
  hideOnPress?: boolean;
  /** The content keeps its line breaks. */
  multiline?: boolean;
  children: ReactElement;
}

type Handler = (event: SyntheticEvent) => void;
type ChildProps = Record<string, unknown> & { ref?: Ref<Element> };

/** A short label shown near its target after the pointer rests on it, or on keyboard focus. */
export function Tooltip(props: TooltipProps) {
  if (usePrimaryPointerIsCoarse() || !isValidElement(props.children) || props.content == null) return props.children;
  return <FloatingTooltip {...props} />;
}

function FloatingTooltip({ content, placement = 'bottom', delay = 300, hideOnPress = true, multiline, children }: TooltipProps) {
  const [open, setOpen] = useState(false);
  const arrowRef = useRef<SVGSVGElement>(null);
  const id = useId();
  const { refs, floatingStyles, context } = useFloating({
    open,
    placement,
    middleware: [offset(8), flip({ padding: 8 }), shift({ padding: 8 }), arrow({ element: arrowRef })],
    whileElementsMounted: autoUpdate,
  });

  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const pointerOver = useRef(false);
  const lastPress = useRef(-Infinity);
  const leftAt = useRef(-Infinity);
  const suppressed = useRef(false);

  const clearTimer = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };
  const showLater = () => {
    clearTimer();
    timer.current = setTimeout(() => setOpen(true), delay);
  };
  const hide = () => {
    clearTimer();
    setOpen(false);
  };
  useEffect(() => clearTimer, []);

  const pressed = () => {
    lastPress.current = performance.now();
    if (!hideOnPress) return;
    hide();
    suppressed.current = true;
  };

  const own: Record<string, Handler> = {
    onPointerEnter: () => {
      pointerOver.current = true;
      if (suppressed.current) {
        if (performance.now() - leftAt.current <= PRESS_REARM_MS) return;
        suppressed.current = false;
      }
      showLater();
    },
    onPointerLeave: () => {
      pointerOver.current = false;
      leftAt.current = performance.now();
      hide();
    },
    onPointerDown: pressed,
    onContextMenu: pressed,
    onFocus: () => {
      if (pointerOver.current || performance.now() - lastPress.current < PRESS_FOCUS_WINDOW_MS) return;
      showLater();
    },
    onBlur: hide,
  };

  const childProps = children.props as ChildProps;
  const ref = useMergeRefs([refs.setReference, childProps.ref]);
  const merged: Record<string, unknown> = { ref, 'aria-describedby': open ? id : undefined };
  for (const [name, handler] of Object.entries(own)) {
    const theirs = childProps[name] as Handler | undefined;
    merged[name] = (event: SyntheticEvent) => {
      theirs?.(event);
      handler(event);
    };
  }

  return (
    <>
      {cloneElement(children, merged)}
      {open && (
        <FloatingPortal>
          <div
            ref={refs.setFloating}
            id={id}
            role="tooltip"
            className={multiline ? 'hv-tooltip hv-tooltip-multiline' : 'hv-tooltip'}
            style={floatingStyles}
          >
            {content}
            <FloatingArrow ref={arrowRef} context={context} className="hv-tooltip-arrow" />
          </div>
        </FloatingPortal>
      )}
    </>
  );
}
