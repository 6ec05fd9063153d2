/** Toasts, confirmations and prompts: page-wide, mounted once, asked from any view. */
export { ConfirmDialog, ConfirmDialogView } from './ConfirmDialog';
export { errorText, UNKNOWN_ERROR_TEXT } from './error_text';
export { confirmAtom, promptAtom, toastsAtom, type ConfirmOptions, type PromptOptions } from './feedback_state';
export { PromptDialog, PromptDialogView } from './PromptDialog';
export { addToast, type Toast, type ToastType } from './toast_list';
export { ToastStack, ToastStackView } from './ToastStack';
export { useConfirm, usePrompt, useToast, type ToastOptions } from './use_feedback';
