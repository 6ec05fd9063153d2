import { describe, expect, it } from 'vitest';

import type { SpaceSummary } from '../spaces/records';
import { indexGraph } from '../spaces/space_tree';
import { testRoom as room, testTarget } from '../spaces/test_fixtures';
import { pickerCandidates } from './RoomSwitcher';
import { pickerMatches } from './RoomSwitcherView';
import { rowsOf, searchSections, type SearchRow } from './search_sections';
import { markQuery, messageSnippet, moveHighlight, switchTargets } from './switch_targets';

const LABELS = { home: 'Home', dms: 'Direct Messages', explore: 'Explore', settings: 'User Settings' };
const names = (rows: SearchRow[]) => rows.map((row) => (row.type === 'target' ? row.target.name : row.type === 'place' ? row.place : row.type));

describe('the targets', () => {
  it('name direct chats after the partner and leave out invites, spaces of the list and replaced rooms', () => {
    const targets = switchTargets(
      [
        room('!a:s', { isDirect: true, dmUserName: 'Alice', name: 'ignored' }),
        room('!b:s', { isDirect: true, dmUserId: '@bob:s', name: null }),
        room('!c:s', { isDirect: true, name: null }),
        room('!d:s', { name: null, markedUnread: true }),
        room('!inv:s', { isInvite: true }),
        room('!sp:s', { isSpace: true }),
        room('!old:s', { isTombstoned: true }),
      ],
      [{ id: '!sp:s', name: 'Space', memberCount: 1 }, { id: '!x:s', name: '', memberCount: 0 }],
    );
    expect(targets.map((t) => [t.name, t.kind, t.unread])).toEqual([
      ['Alice', 'dm', 0],
      ['bob', 'dm', 0],
      ['(unknown)', 'dm', 0],
      ['(unknown)', 'room', 1],
      ['Space', 'space', 0],
      ['(unknown)', 'space', 0],
    ]);
  });
});

describe('the global search sections', () => {
  const rooms = [
    ...Array.from({ length: 8 }, (_, i) => room(`!dev${i}:s`, { name: `dev room ${i}`, lastActivity: i })),
    ...Array.from({ length: 22 }, (_, i) => room(`!r${i}:s`, { name: `other ${i}` })),
    room('!dm1:s', { isDirect: true, dmUserName: 'Albert' }),
    room('!dm2:s', { isDirect: true, dmUserName: 'Kal Al' }),
    room('!dm3:s', { isDirect: true, dmUserName: 'Bob' }),
    room('!al:s', { name: 'alpine' }),
    room('!hot:s', { name: 'hot', unreadNotifications: 3 }),
    room('!ping:s', { name: 'ping', unreadMentions: 1 }),
  ];
  const spaces: SpaceSummary[] = [{ id: '!dsp:s', name: 'Dev space', memberCount: 3 }];
  const targets = switchTargets(rooms, spaces);

  it('show places and the six most active targets for an empty query', () => {
    const sections = searchSections('', targets, LABELS, null);
    expect(sections.map((s) => s.title)).toEqual(['places', 'recent']);
    expect(names(sections[1].rows)).toEqual(['ping', 'hot', 'dev room 7', 'dev room 6', 'dev room 5', 'dev room 4']);
  });

  it('cut plain matches at 6 rooms and 3 spaces, and prefixed ones at 20', () => {
    const plain = searchSections('dev', targets, LABELS, null);
    expect(plain.map((s) => [s.title, s.rows.length])).toEqual([
      ['roomsAndDms', 6],
      ['spaces', 1],
    ]);
    expect(rowsOf(searchSections('#', targets, LABELS, null))).toHaveLength(20);
    expect(searchSections('#dev', targets, LABELS, null)[0].rows).toHaveLength(8);
  });

  it('keep only direct chats for "@", names beginning with the query first', () => {
    const sections = searchSections('@ al', targets, LABELS, null);
    expect(sections.map((s) => s.title)).toEqual(['roomsAndDms']);
    expect(names(sections[0].rows)).toEqual(['Albert', 'Kal Al']);
    expect(names(searchSections('*', targets, LABELS, null)[0].rows)).toEqual(['Dev space']);
  });

  it('match places by label, and say when nothing matches', () => {
    expect(names(rowsOf(searchSections('sett', targets, LABELS, null)))).toEqual(['settings']);
    expect(searchSections('zzz', targets, LABELS, null)).toEqual([{ title: null, rows: [], empty: 'noResults' }]);
    expect(searchSections('*zzz', targets, LABELS, null)[0]).toMatchObject({ title: 'spaces', rows: [], empty: 'noResults' });
  });

  it('add the open room messages with a show-all row', () => {
    const match = { eventId: '$1', senderName: 'A', senderAvatar: null, body: 'dev talk', ts: 0 };
    const provider = { roomId: '!r0:s', find: () => ({ matches: [match], total: 12 }), jumpTo: () => {} };
    const sections = searchSections('dev', targets, LABELS, provider);
    expect(sections.at(-1)?.rows).toEqual([
      { type: 'message', match },
      { type: 'showAll', count: 12 },
    ]);
    const none = { ...provider, find: () => ({ matches: [], total: 0 }) };
    expect(searchSections('dev', targets, LABELS, none).at(-1)).toMatchObject({ title: 'messagesIn', rows: [], empty: 'noMessages' });
  });
});

describe('marking and snippets', () => {
  it('marks every occurrence without overlaps, ignoring case', () => {
    expect(markQuery('Aaa-aA', 'aa')).toEqual([
      { text: 'Aa', marked: true },
      { text: 'a-', marked: false },
      { text: 'aA', marked: true },
    ]);
    expect(markQuery('abc', '')).toEqual([{ text: 'abc', marked: false }]);
  });

  it('starts a long body 30 characters before the match', () => {
    const body = `${'x'.repeat(100)}needle${'y'.repeat(200)}`;
    const snippet = messageSnippet(body, 'NEEDLE');
    expect(snippet.startsWith(`...${'x'.repeat(30)}needle`)).toBe(true);
    expect(snippet).toHaveLength(3 + 140);
    expect(messageSnippet('a  short\n\tbody', 'body')).toBe('a short body');
  });

  it('holds the highlight at both ends', () => {
    expect([moveHighlight(0, -1, 3), moveHighlight(2, 1, 3), moveHighlight(1, 1, 3), moveHighlight(0, 1, 0)]).toEqual([0, 2, 2, 0]);
  });
});

describe('the room picker candidates', () => {
  const t = testTarget;
  const targets = [
    t('!room:s', 'room'),
    t('!voice:s', 'room', { isVoice: true }),
    t('!dm:s', 'dm'),
    t('!child:s', 'room'),
    t('!space:s', 'space'),
    t('!parent:s', 'space'),
    t('!grand:s', 'space'),
    t('!other:s', 'space'),
  ];
  const graph = indexGraph([
    { spaceId: '!space:s', children: [{ roomId: '!child:s', suggested: false, timestamp: 0, via: [] }], canonicalParent: '!parent:s' },
    { spaceId: '!parent:s', children: [], canonicalParent: '!grand:s' },
  ]);

  it('never forwards to voice rooms or spaces', () => {
    expect(pickerCandidates({ type: 'forward', eventType: 'm.room.message', content: {} }, targets, graph).map((c) => c.roomId)).toEqual([
      '!room:s',
      '!dm:s',
      '!child:s',
    ]);
  });

  it('offers neither the space, its children nor its ancestors', () => {
    const add = (kind: 'room' | 'subspace') => ({ type: 'add' as const, spaceId: '!space:s', spaceName: 'S', kind });
    expect(pickerCandidates(add('room'), targets, graph).map((c) => c.roomId)).toEqual(['!room:s', '!voice:s']);
    expect(pickerCandidates(add('subspace'), targets, graph).map((c) => c.roomId)).toEqual(['!other:s']);
  });

  it('sorts by name with a query and by activity without one when forwarding', () => {
    const list = [t('!b:s', 'room', { name: 'beta', unread: 5 }), t('!a:s', 'room', { name: 'alpha' })];
    expect(pickerMatches(list, '', 'activity').map((c) => c.name)).toEqual(['beta', 'alpha']);
    expect(pickerMatches(list, 'a', 'activity').map((c) => c.name)).toEqual(['alpha', 'beta']);
    expect(pickerMatches(list, '@a', 'activity')).toEqual([]);
  });
});
