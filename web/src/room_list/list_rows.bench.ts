// Building the room list's rows for a large account: 5,000 rooms, a tenth of them favourites,
// a fifth in sections, the rest by the home order. Run with `npx vitest bench`.
import { bench, describe } from 'vitest';

import type { RoomSection } from '../state/room_records';
import { homeRows, type RowInputs } from './list_rows';
import { room } from './test_rooms';

const COUNT = 5_000;
const sections: RoomSection[] = Array.from({ length: 10 }, (_, i) => ({
  tag: `x.s${i}`,
  name: `Section ${i}`,
  spaceId: 'home-space',
  aboveRooms: i % 2 === 0,
}));
const rooms = Array.from({ length: COUNT }, (_, i) =>
  room(`!r${i}:hs`, { name: `Room ${(i * 7919) % COUNT}`, isFavourite: i % 10 === 0, unreadNotifications: i % 13 }),
);
const inputs: RowInputs = {
  rooms,
  inSpace: new Set(),
  homeOrder: rooms.filter((_, i) => i % 3 === 0).map((r) => r.id),
  favouriteOrders: new Map(rooms.filter((r) => r.isFavourite).map((r, i) => [r.id, (i + 1) / 1000])),
  sections,
  tagNames: new Map(rooms.filter((_, i) => i % 5 === 1).map((r, i) => [r.id, [`x.s${i % 10}`]])),
  closed: new Set(),
  selectedId: null,
  callRoomId: null,
};

describe('room list rows', () => {
  bench(`home rows of ${COUNT} rooms`, () => {
    homeRows(inputs);
  });
});
