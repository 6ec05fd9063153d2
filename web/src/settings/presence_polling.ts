/** Others' presence for the whole page: the partners of every direct chat and the members of
 * the open room are asked of the server at once and then every minute, and their states and
 * status messages kept in two page-wide maps that views read. */
import { atom, useAtomValue, useSetAtom } from 'jotai';
import { selectAtom } from 'jotai/utils';
import { useEffect, useMemo, useRef } from 'react';

import { useMembers, usePresenceSupported } from '../hooks/core_queries';
import type { HalvorClient } from '../rpc';
import { layoutAtom } from '../room_list/navigation';
import { roomsByIdAtom } from '../state/rooms';
import type { PresenceState } from './own_presence';

export const PRESENCE_POLL_MS = 60_000;
const MOST_POLLED = 100;

export interface PresenceInfo {
  state?: string;
  statusMsg?: string | null;
}

export interface PresenceMaps {
  presence: ReadonlyMap<string, PresenceState>;
  statusMessages: ReadonlyMap<string, string>;
}

const EMPTY_MAPS: PresenceMaps = { presence: new Map(), statusMessages: new Map() };

/** What the last polls found, by user id. */
export const presenceMapsAtom = atom<PresenceMaps>(EMPTY_MAPS);
/** The users the page polls now; views ask for others themselves. */
export const pagePolledUsersAtom = atom<ReadonlySet<string>>(new Set<string>());

/** Anything but the two known active states counts as offline. */
export function normalisedState(state: string | undefined): PresenceState {
  return state === 'online' || state === 'unavailable' ? state : 'offline';
}

/** The users to poll: without the own user, each once, the first 100. */
export function polledUsers(userIds: readonly string[], ownUserId: string): string[] {
  return [...new Set(userIds)].filter((id) => id !== ownUserId).slice(0, MOST_POLLED);
}

/** The maps with the answers merged in; the same maps when nothing changed. */
export function mergedAnswers(maps: PresenceMaps, answers: ReadonlyMap<string, PresenceInfo>): PresenceMaps {
  let presence: Map<string, PresenceState> | null = null;
  let statusMessages: Map<string, string> | null = null;
  for (const [userId, info] of answers) {
    const state = normalisedState(info.state);
    if (maps.presence.get(userId) !== state) {
      presence ??= new Map(maps.presence);
      presence.set(userId, state);
    }
    const message = info.statusMsg ?? '';
    if ((maps.statusMessages.get(userId) ?? '') !== message) {
      statusMessages ??= new Map(maps.statusMessages);
      if (message) statusMessages.set(userId, message);
      else statusMessages.delete(userId);
    }
  }
  if (!presence && !statusMessages) return maps;
  return { presence: presence ?? maps.presence, statusMessages: statusMessages ?? maps.statusMessages };
}

/** Asks every user at once, at the start and then every minute while the set stays the same; a
 * new set starts the cycle again. A failing answer is left out of the round. */
export class PresencePoller {
  private users: readonly string[] = [];
  private timer: ReturnType<typeof setInterval> | null = null;
  private round = 0;

  constructor(
    private readonly ask: (userId: string) => Promise<PresenceInfo | null>,
    private readonly found: (answers: ReadonlyMap<string, PresenceInfo>) => void,
  ) {}

  setUsers(users: readonly string[]): void {
    if (users.length === this.users.length && users.every((id, index) => id === this.users[index])) return;
    this.users = [...users];
    this.stopTimer();
    this.round++;
    if (this.users.length === 0) return;
    void this.poll();
    this.timer = setInterval(() => void this.poll(), PRESENCE_POLL_MS);
  }

  dispose(): void {
    this.stopTimer();
    this.users = [];
    this.round++;
  }

  private stopTimer(): void {
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
  }

  private async poll(): Promise<void> {
    const round = this.round;
    const users = this.users;
    const settled = await Promise.allSettled(users.map((id) => this.ask(id)));
    // Answers for a set that has since changed (or a poller that ended) are stale.
    if (round !== this.round) return;
    const answers = new Map<string, PresenceInfo>();
    settled.forEach((result, index) => {
      if (result.status === 'fulfilled' && result.value) answers.set(users[index], result.value);
    });
    if (answers.size > 0) this.found(answers);
  }
}

/** The partners of the direct chats; the same list while messages arrive. */
const partnersAtom = selectAtom(
  roomsByIdAtom,
  (rooms) => [...rooms.values()].flatMap((room) => (room.isDirect && room.dmUserId ? [room.dmUserId] : [])),
  (a, b) => a.length === b.length && a.every((id, i) => id === b[i]),
);

/** The partners of the direct chats and the members of the open room, for the poller. */
function usePageUsers(ownUserId: string, enabled: boolean): string[] {
  const partners = useAtomValue(partnersAtom);
  const { currentRoomId } = useAtomValue(layoutAtom);
  const members = useMembers(enabled ? currentRoomId : null).data;
  return useMemo(() => {
    const inRoom = (members ?? []).map((member) => member.userId);
    return polledUsers([...partners, ...inRoom], ownUserId);
  }, [partners, members, ownUserId]);
}

/** Polls others' presence for the page while the server supports presence. */
export function usePresencePolling(client: HalvorClient, ownUserId: string): void {
  const supported = usePresenceSupported();
  const users = usePageUsers(ownUserId, supported);
  const setMaps = useSetAtom(presenceMapsAtom);
  const setPolled = useSetAtom(pagePolledUsersAtom);
  const poller = useRef<PresencePoller | null>(null);

  useEffect(() => {
    const made = new PresencePoller(
      (userId) => client.presence<PresenceInfo | null>(userId),
      (answers) => setMaps((maps) => mergedAnswers(maps, answers)),
    );
    poller.current = made;
    return () => {
      made.dispose();
      poller.current = null;
      setMaps(EMPTY_MAPS);
      setPolled(new Set());
    };
  }, [client, setMaps, setPolled]);

  const polled = supported ? users : [];
  const key = polled.join('\n');
  useEffect(() => {
    const list = key ? key.split('\n') : [];
    poller.current?.setUsers(list);
    setPolled(new Set(list));
  }, [client, key, setPolled]);
}
