import { atom } from 'jotai';

import type { Toast } from './toast_list';

/** The toasts on screen, oldest first. */
export const toastsAtom = atom<Toast[]>([]);

export interface ConfirmOptions {
  title: string;
  message: string;
  danger?: boolean;
  confirmLabel?: string;
  cancelLabel?: string;
  cancelPrimary?: boolean;
  /** Only an OK button: a notice that answers true. */
  alert?: boolean;
}

export interface ConfirmRequest extends ConfirmOptions {
  resolve: (confirmed: boolean) => void;
}

/** The open confirmation, or null. */
export const confirmAtom = atom<ConfirmRequest | null>(null);

export interface PromptOptions {
  title: string;
  message?: string;
  defaultValue?: string;
}

export interface PromptRequest extends PromptOptions {
  resolve: (value: string | null) => void;
}

/** The open prompt, or null. */
export const promptAtom = atom<PromptRequest | null>(null);
