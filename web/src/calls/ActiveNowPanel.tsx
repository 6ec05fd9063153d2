/** "Active now" on the home page: the voice rooms where people the user knows are in the call,
 * most known people first, each with a way to join or open it. */
import { useAtomValue } from 'jotai';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';

import { roomPath } from '../app/room_paths';
import { useOwnUserId } from '../hooks/use_client';
import { Avatar } from '../kit/Avatar';
import { Button } from '../kit/Button';
import { roomsAtRestAtom, spaceGraphAtom, spacesAtom } from '../state/rooms';
import { roomName, type RoomSummary, type SpaceNode } from '../state/room_records';
import { useCallActions } from './call_context';

const SHOWN_PEOPLE = 5;

export interface ActiveRoom {
  room: RoomSummary;
  spaceId: string | null;
  people: string[];
  known: number;
  joined: boolean;
}

/** The cards of the panel, from the room list and the space graph. */
export function activeRooms(rooms: readonly RoomSummary[], graph: readonly SpaceNode[], ownUserId: string): ActiveRoom[] {
  const knownPeople = new Set(
    rooms.filter((room) => room.isDirect && room.dmUserId && room.dmUserId !== ownUserId).map((room) => room.dmUserId!),
  );
  return rooms
    .filter((room) => room.isVoice && !room.isInvite)
    .map((room) => {
      const participants = room.callParticipants ?? [];
      const people = [...participants].sort((a, b) => Number(knownPeople.has(b)) - Number(knownPeople.has(a)));
      return {
        room,
        spaceId: graph.find((node) => node.children.some((child) => child.roomId === room.id))?.spaceId ?? null,
        people,
        known: participants.filter((user) => knownPeople.has(user)).length,
        joined: participants.includes(ownUserId),
      };
    })
    .filter((entry) => entry.known > 0)
    .sort((a, b) => b.known - a.known);
}

export function ActiveNowPanel() {
  const { t } = useTranslation();
  const rooms = useAtomValue(roomsAtRestAtom);
  const graph = useAtomValue(spaceGraphAtom);
  const spaces = useAtomValue(spacesAtom);
  const ownUserId = useOwnUserId();
  const calls = useCallActions();
  const navigate = useNavigate();
  const entries = activeRooms(rooms, graph, ownUserId);
  return (
    <section className="hv-active-now" aria-label={t('home.activeNow')} data-testid="active-now">
      <h2 className="hv-active-now-title">{t('home.activeNow')}</h2>
      {entries.length === 0 && <p className="hv-active-now-empty">{t('home.activeNowEmpty')}</p>}
      {entries.map(({ room, spaceId, people, joined }) => (
        <article key={room.id} className="hv-active-now-card">
          <div className="hv-active-now-text">
            <span className="hv-active-now-room">{roomName(room)}</span>
            {spaceId && <span className="hv-active-now-space">{spaces.find((space) => space.id === spaceId)?.name ?? ''}</span>}
          </div>
          <span className="hv-active-now-people">
            {people.slice(0, SHOWN_PEOPLE).map((user) => (
              <Avatar key={user} name={user.replace(/^@/, '')} userId={user} size="xs" />
            ))}
            {people.length > SHOWN_PEOPLE && (
              <span className="hv-active-now-more">{t('home.morePeople', { count: people.length - SHOWN_PEOPLE })}</span>
            )}
          </span>
          {joined ? (
            <Button variant="secondary" onClick={() => void navigate(roomPath(room))}>
              {t('home.open')}
            </Button>
          ) : (
            <Button
              disabled={!calls}
              onClick={() => {
                // The call shows in its room, so joining opens the room too.
                void navigate(roomPath(room));
                void calls?.joinVoice(room.id);
              }}
            >
              {t('home.join')}
            </Button>
          )}
        </article>
      ))}
    </section>
  );
}
