/** Runs one verification flow's emoji comparison and mirrors it into the emoji dialog's state. */
import { atom } from 'jotai';

import type { WatchSubscription } from '../rpc/subscription';

export interface VerificationEmoji {
  symbol: string;
  description: string;
}

/** One event of a flow's watch. */
export type VerificationStatus =
  | { state: 'requested' | 'ready' | 'sasIncoming' | 'sasStarted' | 'confirmed' | 'done' }
  | { state: 'incoming'; otherUser: string; isSelf: boolean }
  | { state: 'emojis'; emojis: VerificationEmoji[]; decimals: number[] }
  | { state: 'cancelled'; reason: string; byUs: boolean };

/** What the runner and the dialogs use of a flow. */
export interface Flow {
  otherUserId<T>(): T;
  isSelfVerification<T>(): T;
  watch<T>(onStatus: (status: T) => void): WatchSubscription;
  accept<T>(): Promise<T>;
  startSas<T>(): Promise<T>;
  acceptSas<T>(): Promise<T>;
  confirm<T>(): Promise<T>;
  mismatch<T>(): Promise<T>;
  cancel<T>(): Promise<T>;
}

export type EmojiPhase = 'waiting' | 'comparing' | 'done' | 'cancelled';

export interface EmojiDialogState {
  open: boolean;
  request: Flow | null;
  phase: EmojiPhase;
  otherUserId: string | null;
  emojis: VerificationEmoji[];
  /** This side said the emojis match and waits for the other side to say so too. */
  confirmed: boolean;
  /** Why the flow was cancelled, as the other side or the encryption layer put it. */
  reason: string | null;
}

export const CLOSED_EMOJI_DIALOG: EmojiDialogState = {
  open: false,
  request: null,
  phase: 'waiting',
  otherUserId: null,
  emojis: [],
  confirmed: false,
  reason: null,
};

export const emojiDialogAtom = atom<EmojiDialogState>(CLOSED_EMOJI_DIALOG);

export type UpdateDialog = (change: (state: EmojiDialogState) => EmojiDialogState) => void;

/** Applies a change only while the dialog still shows this flow. */
export function forFlow(update: UpdateDialog, flow: Flow, change: (state: EmojiDialogState) => EmojiDialogState) {
  update((state) => (state.request === flow ? change(state) : state));
}

/** The state a cancellation leaves: a finished verification stays finished. */
function cancelled(state: EmojiDialogState, reason: string | null): EmojiDialogState {
  return state.phase === 'done' ? state : { ...state, phase: 'cancelled', reason };
}

export interface RunnerOptions {
  /** Whether this side starts the comparison once the request is ready. The side that sent the
   * request does; the side that accepted it waits for the other's start, so that the two never
   * start at the same moment and one of the starts is thrown away. */
  startsComparison?: boolean;
}

/** Opens the dialog for the flow and answers its states: a ready request starts the emoji
 * comparison, one the other side started is accepted (each once). Answers the stop operation,
 * which ignores further events and ends the watch. */
export function emojiVerificationRunner(flow: Flow, update: UpdateDialog, { startsComparison = true }: RunnerOptions = {}): () => void {
  let stopped = false;
  let started = false;
  let accepted = false;
  update(() => ({ ...CLOSED_EMOJI_DIALOG, open: true, request: flow, otherUserId: flow.otherUserId<string>() ?? null }));
  const fail = () => {
    if (!stopped) forFlow(update, flow, (state) => cancelled(state, null));
  };
  const watch = flow.watch((status: VerificationStatus) => {
    if (stopped) return;
    switch (status.state) {
      case 'ready':
        if (started || !startsComparison) return;
        started = true;
        flow.startSas().catch(fail);
        return;
      case 'sasIncoming':
        if (accepted) return;
        accepted = true;
        flow.acceptSas().catch(fail);
        return;
      case 'emojis':
        forFlow(update, flow, (state) => ({ ...state, phase: 'comparing', emojis: status.emojis ?? [] }));
        return;
      case 'done':
        forFlow(update, flow, (state) => ({ ...state, phase: 'done' }));
        return;
      case 'cancelled':
        // The reason is worth showing when the other side ended it; this side knows why it did.
        forFlow(update, flow, (state) => cancelled(state, status.byUs ? state.reason : status.reason || null));
        return;
      default:
        return;
    }
  });
  return () => {
    stopped = true;
    watch.cancel();
  };
}
