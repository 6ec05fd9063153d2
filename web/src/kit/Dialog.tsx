import { useEffect, useId, useRef, type KeyboardEvent, type ReactNode, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';

import { classNames } from './class_names';
import { IconX } from './icons';
import { IconButton } from './IconButton';

export interface DialogProps {
  open: boolean;
  /** Escape, the backdrop and the close button call it; without it the dialog has no close
   * button. */
  onClose?: () => void;
  title?: ReactNode;
  titleIcon?: ReactNode;
  size?: 'sm' | 'md' | 'lg' | 'xl';
  /** Stacking above other dialogs (0 for an ordinary dialog). */
  layer?: number;
  footer?: ReactNode;
  className?: string;
  /** The accessible name when there is no title. */
  label?: string;
  /** Keys pressed anywhere in the dialog, after Escape and Tab are handled. */
  onKeyDown?: (event: KeyboardEvent<HTMLDivElement>) => void;
  children?: ReactNode;
}

/** The attribute that marks the element to focus when the dialog opens. */
export const AUTOFOCUS_ATTRIBUTE = 'data-autofocus';

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"]), [contenteditable="true"]';

/** Only a field someone types into takes the focus on its own. */
function canTakeAutofocus(element: Element | null): element is HTMLElement {
  if (element instanceof HTMLTextAreaElement) return !element.disabled;
  if (element instanceof HTMLSelectElement) return !element.disabled;
  if (element instanceof HTMLInputElement) {
    const textual = ['text', 'search', 'email', 'url', 'tel', 'password', 'number', ''].includes(element.type);
    return textual && !element.disabled && !element.readOnly && !element.hidden;
  }
  return false;
}

let openDialogs = 0;

/** Set on the root element while a dialog or the media viewer is open. */
export const MODAL_OPEN_ATTRIBUTE = 'data-modal-open';

/** The page behind does not scroll while any dialog is open. Its scrolling areas are frozen
 * too (see kit.css): some engines paint an area's scroll bar above everything else on the
 * page, dialogs included. */
export function useScrollLock(active: boolean) {
  useEffect(() => {
    if (!active) return;
    openDialogs++;
    const before = document.body.style.overflow;
    document.body.style.overflow = 'hidden';
    document.documentElement.setAttribute(MODAL_OPEN_ATTRIBUTE, '');
    return () => {
      openDialogs--;
      if (openDialogs === 0) {
        document.body.style.overflow = before;
        document.documentElement.removeAttribute(MODAL_OPEN_ATTRIBUTE);
      }
    };
  }, [active]);
}

/** Focuses the marked field right away, at the next frame, after 50 ms and whenever the content
 * changes, until the user has pressed something inside or the focus is already inside. */
function useAutofocus(panel: RefObject<HTMLDivElement | null>, open: boolean) {
  useEffect(() => {
    const element = panel.current;
    if (!open || !element) return;
    let done = false;
    const stop = () => {
      done = true;
    };
    const attempt = () => {
      if (done) return;
      const active = document.activeElement;
      if (active && active !== element && element.contains(active)) {
        done = true;
        return;
      }
      const target = element.querySelector(`[${AUTOFOCUS_ATTRIBUTE}]`);
      if (canTakeAutofocus(target)) {
        target.focus();
        done = document.activeElement === target;
      } else if (!element.contains(document.activeElement)) {
        element.focus();
      }
    };
    attempt();
    const frame = requestAnimationFrame(attempt);
    const later = setTimeout(attempt, 50);
    const observer = new MutationObserver(attempt);
    observer.observe(element, { childList: true, subtree: true, attributes: true });
    element.addEventListener('keydown', stop, true);
    element.addEventListener('pointerdown', stop, true);
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(later);
      observer.disconnect();
      element.removeEventListener('keydown', stop, true);
      element.removeEventListener('pointerdown', stop, true);
    };
  }, [panel, open]);
}

/** Keeps Tab and Shift+Tab inside the dialog. */
function trapTab(event: KeyboardEvent<HTMLDivElement>) {
  const focusable = [...event.currentTarget.querySelectorAll<HTMLElement>(FOCUSABLE)];
  if (focusable.length === 0) {
    event.preventDefault();
    return;
  }
  const first = focusable[0];
  const last = focusable[focusable.length - 1];
  const active = document.activeElement;
  if (event.shiftKey && (active === first || active === event.currentTarget)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && active === last) {
    event.preventDefault();
    first.focus();
  }
}

/** The shell of every dialog: backdrop, title row, content and footer, above the page. */
export function Dialog({
  open,
  onClose,
  title,
  titleIcon,
  size = 'md',
  layer = 0,
  footer,
  className,
  label,
  onKeyDown: onOtherKey,
  children,
}: DialogProps) {
  const { t } = useTranslation();
  const titleId = useId();
  const panel = useRef<HTMLDivElement>(null);
  const pressStartedOnBackdrop = useRef(false);
  useScrollLock(open);
  useAutofocus(panel, open);
  if (!open) return null;

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === 'Escape') {
      event.stopPropagation();
      event.preventDefault();
      onClose?.();
    } else if (event.key === 'Tab') {
      trapTab(event);
    } else {
      onOtherKey?.(event);
    }
  };

  return createPortal(
    <div
      className="hv-dialog-backdrop"
      style={{ zIndex: `calc(var(--hv-z-index-modal) + ${layer})` }}
      onPointerDown={(event) => {
        pressStartedOnBackdrop.current = event.target === event.currentTarget;
      }}
      onClick={(event) => {
        if (event.target === event.currentTarget && pressStartedOnBackdrop.current) onClose?.();
      }}
    >
      <div
        ref={panel}
        role="dialog"
        aria-modal="true"
        aria-labelledby={title != null ? titleId : undefined}
        aria-label={title == null ? label : undefined}
        tabIndex={-1}
        className={classNames('hv-dialog', `hv-dialog-${size}`, className)}
        onKeyDown={onKeyDown}
      >
        {(title != null || onClose) && (
          <div className="hv-dialog-title-row">
            {titleIcon != null && <span className="hv-dialog-title-icon">{titleIcon}</span>}
            <h2 id={titleId} className="hv-dialog-title">
              {title}
            </h2>
            {onClose && (
              <IconButton label={t('common.close')} size="sm" tooltip={false} onClick={onClose}>
                <IconX size={18} />
              </IconButton>
            )}
          </div>
        )}
        <div className="hv-dialog-body">{children}</div>
        {footer != null && <div className="hv-dialog-footer">{footer}</div>}
      </div>
    </div>,
    document.body,
  );
}
