export type ToastType = 'info' | 'success' | 'error' | 'warning';

export interface Toast {
  id: string;
  message: string;
  type: ToastType;
  /** Milliseconds until it dismisses itself. */
  duration: number;
  onClick?: () => void;
  actionLabel?: string;
}

export const TOAST_LIMIT = 5;
export const DEFAULT_TOAST_DURATION_MS = 4_000;

let counter = 0;

/** "toast-", a running counter, "-" and the current time. */
export function nextToastId(now: number = Date.now()): string {
  counter += 1;
  return `toast-${counter}-${now}`;
}

/** Adds a toast unless one with the same message and type is listed; keeps the newest five. */
export function addToast(list: readonly Toast[], toast: Toast): Toast[] {
  if (list.some((shown) => shown.message === toast.message && shown.type === toast.type)) return list.slice();
  return [...list, toast].slice(-TOAST_LIMIT);
}

export function removeToast(list: readonly Toast[], id: string): Toast[] {
  return list.filter((toast) => toast.id !== id);
}
