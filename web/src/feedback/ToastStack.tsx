import { useAtom } from 'jotai';
import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';

import { IconAlertCircle, IconAlertTriangle, IconCircleCheck, IconInfoCircle, IconX } from '../kit/icons';
import { toastsAtom } from './feedback_state';
import { removeToast, type Toast } from './toast_list';

const ICONS = {
  info: IconInfoCircle,
  success: IconCircleCheck,
  error: IconAlertCircle,
  warning: IconAlertTriangle,
} as const;

/** Counts a toast's time down; hovering or focusing it pauses the count, leaving or blurring
 * resumes it with what was left. */
function useCountdown(duration: number, onDone: () => void) {
  const remaining = useRef(duration);
  const startedAt = useRef(0);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const done = useRef(onDone);
  done.current = onDone;

  const pause = () => {
    if (timer.current === null) return;
    clearTimeout(timer.current);
    timer.current = null;
    remaining.current -= Date.now() - startedAt.current;
  };
  const resume = () => {
    if (timer.current !== null) return;
    startedAt.current = Date.now();
    timer.current = setTimeout(() => done.current(), Math.max(0, remaining.current));
  };
  useEffect(() => {
    resume();
    return pause;
  }, []);
  return { pause, resume };
}

function ToastItem({ toast, onDismiss }: { toast: Toast; onDismiss: (id: string) => void }) {
  const { t } = useTranslation();
  const { pause, resume } = useCountdown(toast.duration, () => onDismiss(toast.id));
  const Icon = ICONS[toast.type];
  const events = { onPointerEnter: pause, onPointerLeave: resume, onFocus: pause, onBlur: resume };
  return (
    <div className={`hv-toast hv-toast-${toast.type}`} {...events}>
      <Icon size={18} aria-hidden="true" className="hv-toast-icon" />
      {toast.onClick ? (
        <button
          type="button"
          className="hv-plain-button"
          onClick={() => {
            toast.onClick?.();
            onDismiss(toast.id);
          }}
        >
          <span className="hv-toast-message">{toast.message}</span>
          {toast.actionLabel && <span className="hv-toast-action-label">{toast.actionLabel}</span>}
        </button>
      ) : (
        <span className="hv-toast-message">{toast.message}</span>
      )}
      <button type="button" className="hv-toast-close" aria-label={t('common.dismiss')} onClick={() => onDismiss(toast.id)}>
        <IconX size={14} />
      </button>
    </div>
  );
}

export interface ToastStackViewProps {
  toasts: readonly Toast[];
  onDismiss: (id: string) => void;
}

/** The toasts on screen, in a polite live region. */
export function ToastStackView({ toasts, onDismiss }: ToastStackViewProps) {
  return (
    <div className="hv-toast-stack" role="status" aria-live="polite">
      {toasts.map((toast) => (
        <ToastItem key={toast.id} toast={toast} onDismiss={onDismiss} />
      ))}
    </div>
  );
}

/** The page's toast stack; mounted once by the layout. */
export function ToastStack() {
  const [toasts, setToasts] = useAtom(toastsAtom);
  return <ToastStackView toasts={toasts} onDismiss={(id) => setToasts((list) => removeToast(list, id))} />;
}
