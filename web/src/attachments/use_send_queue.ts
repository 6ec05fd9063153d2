/** The send queue of one composer key, kept for the page's lifetime so that a send goes on
 * when the room is left; its failures are told through the composer that is showing. */
import { useEffect, useRef, useSyncExternalStore } from 'react';
import { useTranslation } from 'react-i18next';

import { timelineFor } from '../composer/timeline_access';
import { useToast } from '../feedback';
import type { HalvorClient } from '../rpc';
import { SendQueue, type QueueDeps } from './send_queue';
import { uploads } from './upload_registry';

type Report = QueueDeps['report'];

const queues = new WeakMap<HalvorClient, Map<string, { queue: SendQueue; report: { current: Report } }>>();

function queueFor(client: HalvorClient, roomId: string, threadId: string | null, key: string, ownUserId: string) {
  let byKey = queues.get(client);
  if (!byKey) queues.set(client, (byKey = new Map()));
  let held = byKey.get(key);
  if (!held) {
    const report: { current: Report } = { current: () => undefined };
    const queue = new SendQueue({
      uploads,
      timeline: () => timelineFor(client, roomId, threadId),
      ownUserId: () => ownUserId,
      report: (problem) => report.current(problem),
    });
    byKey.set(key, (held = { queue, report }));
  }
  return held;
}

export function useSendQueue(client: HalvorClient, roomId: string, threadId: string | null, key: string, ownUserId: string) {
  const { t } = useTranslation();
  const toast = useToast();
  const held = queueFor(client, roomId, threadId, key, ownUserId);
  const reportRef = useRef<Report>(() => undefined);
  reportRef.current = (problem) => {
    if (problem.kind === 'text') toast.error(t('timeline.sendFailed', { error: problem.error }));
    else if (problem.kind === 'file') toast.error(t('timeline.uploadFailed', { error: problem.error }));
    else toast.error(t('timeline.uploadFailedMany', { failed: problem.failed, total: problem.total }));
  };
  useEffect(() => {
    held.report.current = (problem) => reportRef.current(problem);
  }, [held]);
  const state = useSyncExternalStore(held.queue.subscribe, held.queue.snapshot);
  return { queue: held.queue, state };
}
