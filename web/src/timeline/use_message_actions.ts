/** The actions a person takes on a message: reply, react, pin, edit, delete, report, forward,
 * copy, retry and cancel a failed send. Each failure shows its own text as a toast. */
import { useSetAtom, useStore } from 'jotai';
import { useMemo, useRef } from 'react';
import { useTranslation } from 'react-i18next';

import { errorText, useConfirm, useToast } from '../feedback';
import { eventLink } from '../links/permalink';
import type { HalvorClient, RoomTimeline } from '../rpc';
import { roomPickerAtom } from '../search/RoomSwitcher';
import type { TimelineRow } from './build_items';
import { entryKey, type EventEntry } from './entry_types';
import { forwardContent, type EventSourceRecord } from './forward_content';
import { deletingAtom } from './optimistic_state';
import type { TimelineActions } from './TimelineView';

const DELETE_CHECK_MS = 200;
const DELETE_WAIT_MS = 3_000;

export interface MessageActionContext {
  client: HalvorClient;
  roomId: string;
  timeline: () => Promise<RoomTimeline | null>;
  actions: TimelineActions;
  /** The entry under a key now, to see whether a deletion went through. */
  currentEntry(key: string): EventEntry | undefined;
  askReport(): Promise<string | null>;
}

export type MessageActions = ReturnType<typeof useMessageActions>;

export function useMessageActions(context: MessageActionContext) {
  const { t } = useTranslation();
  const toast = useToast();
  const confirm = useConfirm();
  const store = useStore();
  const openPicker = useSetAtom(roomPickerAtom);
  const latest = useRef(context);
  latest.current = context;
  const toggling = useRef(new Set<string>());

  return useMemo(() => {
    const withTimeline = async (work: (timeline: RoomTimeline) => Promise<unknown>) => {
      const timeline = await latest.current.timeline();
      if (!timeline) throw new Error('no timeline');
      await work(timeline);
    };
    const setDeleting = (key: string, on: boolean) =>
      store.set(deletingAtom, (set) => {
        const next = new Set(set);
        if (on) next.add(key);
        else next.delete(key);
        return next;
      });

    return {
      reply: (row: TimelineRow) => row.event.eventId && latest.current.actions.onReply(row.event.eventId),
      openThread: (row: TimelineRow) => row.event.eventId && latest.current.actions.onOpenThread(row.event.eventId),
      edit: (row: TimelineRow) => {
        if (row.isFailed || !row.event.eventId) {
          toast.error(t('timeline.notSentYet'));
          return;
        }
        latest.current.actions.onEdit(row.event.eventId);
      },
      /** Toggles the own reaction; the same pair is never toggled twice at once. */
      react: async (entry: EventEntry, key: string, from: 'picker' | 'chip') => {
        const pair = `${entry.itemKey}\u0000${key}`;
        if (toggling.current.has(pair)) return;
        toggling.current.add(pair);
        try {
          await withTimeline((timeline) => timeline.toggleReaction(entry.itemKey, key));
        } catch (error) {
          toast.error(t(from === 'picker' ? 'timeline.reactFailed' : 'timeline.reactFailedShort', { error: errorText(error) }));
        } finally {
          toggling.current.delete(pair);
        }
      },
      togglePin: async (row: TimelineRow) => {
        const eventId = row.event.eventId;
        if (!eventId) return;
        try {
          await withTimeline((timeline) => (row.isPinned ? timeline.unpin(eventId) : timeline.pin(eventId)));
        } catch (error) {
          toast.error(t('timeline.pinFailed', { error: errorText(error) }));
        }
      },
      remove: async (row: TimelineRow) => {
        const confirmed = await confirm({
          title: t('timeline.deleteMessageConfirm'),
          message: t('timeline.deleteMessage'),
          confirmLabel: t('common.delete'),
          danger: true,
        });
        if (!confirmed) return;
        const key = row.eventId;
        setDeleting(key, true);
        try {
          await withTimeline((timeline) => timeline.redact(row.event.itemKey));
        } catch (error) {
          setDeleting(key, false);
          toast.error(t('timeline.deleteFailed', { error: errorText(error) }));
          return;
        }
        const started = Date.now();
        const check = () => {
          const entry = latest.current.currentEntry(key);
          if (!entry || entry.content.type === 'redacted' || Date.now() - started >= DELETE_WAIT_MS) setDeleting(key, false);
          else setTimeout(check, DELETE_CHECK_MS);
        };
        setTimeout(check, DELETE_CHECK_MS);
      },
      report: async (row: TimelineRow) => {
        const eventId = row.event.eventId;
        if (!eventId) return;
        const reason = await latest.current.askReport();
        if (reason === null) return;
        try {
          await latest.current.client.reportEvent(latest.current.roomId, eventId, reason);
        } catch (error) {
          toast.error(t('timeline.reportFailed', { error: errorText(error) }));
        }
      },
      forward: async (row: TimelineRow) => {
        const eventId = row.event.eventId;
        if (!eventId) return;
        try {
          const source = await latest.current.client.eventSource<EventSourceRecord>(latest.current.roomId, eventId);
          const forwarded = forwardContent(source);
          if (forwarded) openPicker({ type: 'forward', ...forwarded });
        } catch (error) {
          toast.error(t('timeline.forwardFailed', { error: errorText(error) }));
        }
      },
      copyText: (row: TimelineRow) => {
        const content = row.event.content;
        if ('body' in content) void navigator.clipboard?.writeText(content.body).catch(() => toast.error(t('common.copyFailed')));
      },
      copyLink: (row: TimelineRow) => {
        const eventId = row.event.eventId;
        if (!eventId) return;
        void navigator.clipboard
          ?.writeText(eventLink(latest.current.roomId, eventId))
          .then(() => toast.success(t('room.linkCopied')))
          .catch(() => toast.error(t('common.copyFailed')));
      },
      retry: async (row: TimelineRow) => {
        try {
          await withTimeline((timeline) => timeline.retrySend(row.event.itemKey));
        } catch (error) {
          console.error('[Timeline] resend failed', error);
          toast.error(t('timeline.sendFailed', { error: errorText(error) }));
        }
      },
      cancelSend: async (row: TimelineRow) => {
        try {
          await withTimeline((timeline) => timeline.redact(row.event.itemKey));
        } catch (error) {
          console.error('[Timeline] cancelling the send failed', error);
        }
      },
      vote: (row: TimelineRow, answerId: string) =>
        withTimeline((timeline) => timeline.vote(row.event.eventId!, [answerId])),
      endPoll: async (row: TimelineRow) => {
        const eventId = row.event.eventId;
        if (!eventId) return;
        const confirmed = await confirm({
          title: `${t('timeline.poll.end')}?`,
          message: t('timeline.poll.endConfirmMessage'),
          confirmLabel: t('timeline.poll.end'),
          danger: true,
        });
        if (!confirmed) return;
        try {
          await withTimeline((timeline) => timeline.endPoll(eventId));
        } catch (error) {
          toast.error(t('timeline.poll.endFailed', { error: errorText(error) }));
        }
      },
      keyOf: (row: TimelineRow) => entryKey(row.event),
    };
  }, [confirm, openPicker, store, t, toast]);
}
