import { useSetAtom, useStore } from 'jotai';
import { useMemo } from 'react';

import {
  confirmAtom,
  promptAtom,
  toastsAtom,
  type ConfirmOptions,
  type PromptOptions,
} from './feedback_state';
import { addToast, DEFAULT_TOAST_DURATION_MS, nextToastId, type ToastType } from './toast_list';

export type ToastOptions = number | { duration?: number; onClick?: () => void; actionLabel?: string };

type Show = (message: string, options?: ToastOptions) => void;

/** Shows short-lived notices of the outcome of an action. */
export function useToast(): Record<ToastType, Show> {
  const setToasts = useSetAtom(toastsAtom);
  return useMemo(() => {
    const show =
      (type: ToastType): Show =>
      (message, options) => {
        const extra = typeof options === 'number' ? { duration: options } : (options ?? {});
        setToasts((list) =>
          addToast(list, {
            id: nextToastId(),
            message,
            type,
            duration: extra.duration ?? DEFAULT_TOAST_DURATION_MS,
            onClick: extra.onClick,
            actionLabel: extra.actionLabel,
          }),
        );
      };
    return { info: show('info'), success: show('success'), error: show('error'), warning: show('warning') };
  }, [setToasts]);
}

/** Asks the user to confirm; answers true for confirm, false for cancel or close. A request
 * made while another is open answers the earlier one false. */
export function useConfirm(): (options: ConfirmOptions) => Promise<boolean> {
  const store = useStore();
  return useMemo(
    () => (options) =>
      new Promise<boolean>((resolve) => {
        store.get(confirmAtom)?.resolve(false);
        store.set(confirmAtom, { ...options, resolve });
      }),
    [store],
  );
}

/** Asks the user for a short text; answers it as typed, or null when cancelled or closed. */
export function usePrompt(): (options: PromptOptions) => Promise<string | null> {
  const store = useStore();
  return useMemo(
    () => (options) =>
      new Promise<string | null>((resolve) => {
        store.get(promptAtom)?.resolve(null);
        store.set(promptAtom, { ...options, resolve });
      }),
    [store],
  );
}
