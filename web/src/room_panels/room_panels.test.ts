import { describe, expect, it } from 'vitest';
import i18next from 'i18next';

import { en } from '../i18n/texts_en';
import { foundersOf, memberRows, moderationRights, roleLabel } from './member_roles';
import { clampPanelWidth, panelAfterResize, panelOverlays, togglePanel, type PanelMemory, type SidePanel } from './panel_state';
import {
  appendPage,
  hasUnseenReplies,
  isThreadUnread,
  mergeFirstPage,
  shortAge,
  type ThreadInfo,
} from './thread_state';

const t = i18next.createInstance();
await t.init({ lng: 'en', resources: { en: { translation: en } } });

const member = (userId: string, powerLevel: number, displayName = userId) => ({
  userId,
  displayName,
  powerLevel,
  isInvite: false,
});

describe('members by role', () => {
  it('labels levels', () => {
    const cases: [number | 'founder', string][] = [
      ['founder', 'Founder'],
      [100, 'Admin'],
      [50, 'Moderator'],
      [0, 'Member'],
      [75, 'Moderator 75'],
      [10, 'Member 10'],
      [-5, 'Muted -5'],
      [150, 'Level 150'],
    ];
    for (const [key, label] of cases) expect(roleLabel(key, t.t)).toBe(label);
  });

  it('groups joined members under role headers, founders first in new rooms only', () => {
    const members = [
      member('@z:s', 0, 'Zed'),
      member('@a:s', 0, 'Amy'),
      member('@m:s', 75, 'Mo'),
      member('@c:s', 100, 'Cat'),
      { ...member('@i:s', 0), isInvite: true },
    ];
    const settings = { roomVersion: '12', creators: ['@c:s'] };
    const rows = memberRows(members, foundersOf(settings)).map((row) =>
      row.kind === 'header' ? `[${row.role}:${row.count}]` : row.member.displayName,
    );
    expect(rows).toEqual(['[founder:1]', 'Cat', '[75:1]', 'Mo', '[0:2]', 'Amy', 'Zed']);
    expect(foundersOf({ roomVersion: '11', creators: ['@c:s'] }).size).toBe(0);
    // The core leaves out the level of a member who stands above all levels.
    const unlimited = memberRows(
      [{ userId: '@c:s', displayName: 'Cat', powerLevel: undefined as unknown as number, isInvite: false }],
      new Set(),
    );
    expect(unlimited[0]).toEqual({ kind: 'header', role: 'founder', count: 1 });
  });

  it('lets a moderator act on members but not on other moderators', () => {
    expect(moderationRights(50, 0, {})).toEqual({ removeMessages: true, kick: true, ban: true });
    expect(moderationRights(50, 50, {})).toEqual({ removeMessages: false, kick: false, ban: false });
    expect(moderationRights(50, 0, { ban: 60, kick: 50, redact: 100 })).toEqual({
      removeMessages: false,
      kick: true,
      ban: false,
    });
  });
});

describe('threads and the side panel', () => {
  const thread = (over: Partial<ThreadInfo>): ThreadInfo => ({
    rootEventId: '$r',
    sender: '@b:s',
    body: 'root',
    timestamp: 100,
    replies: 2,
    latestSender: '@b:s',
    latestBody: 'x',
    latestTimestamp: 200,
    participated: false,
    ...over,
  });

  it('never counts a thread whose latest reply is our own as unread', () => {
    expect(isThreadUnread(thread({ latestSender: '@me:s' }), '@me:s', {})).toBe(false);
    expect(hasUnseenReplies(thread({ latestSender: '@me:s' }), '@me:s', {})).toBe(false);
    expect(isThreadUnread(thread({}), '@me:s', {})).toBe(true);
    expect(isThreadUnread(thread({}), '@me:s', { $r: '200' })).toBe(false);
    expect(isThreadUnread(thread({ replies: 0 }), '@me:s', {})).toBe(false);
  });

  it('merges reloaded and following pages without doubles', () => {
    const a = thread({ rootEventId: '$a' });
    const b = thread({ rootEventId: '$b' });
    const c = thread({ rootEventId: '$c' });
    expect(mergeFirstPage([a, b], [c, a]).map((x) => x.rootEventId)).toEqual(['$c', '$a', '$b']);
    expect(appendPage([a, b], [b, c]).map((x) => x.rootEventId)).toEqual(['$a', '$b', '$c']);
  });

  it('shows short ages', () => {
    const now = 10 * 86_400_000;
    expect(shortAge(now - 30_000, now, 'en', 'now')).toBe('now');
    expect(shortAge(now - 5 * 60_000, now, 'en', 'now')).toBe('5m');
    expect(shortAge(now - 3 * 3_600_000, now, 'en', 'now')).toBe('3h');
    expect(shortAge(now - 2 * 86_400_000, now, 'en', 'now')).toBe('2d');
  });

  it('clamps the panel width and toggles a shown panel closed', () => {
    expect(clampPanelWidth(900)).toBe(600);
    expect(clampPanelWidth(100)).toBe(450);
    expect(clampPanelWidth(512.6)).toBe(513);
    expect(togglePanel({ kind: 'members' }, { kind: 'members' })).toEqual({ kind: 'none' });
    expect(togglePanel({ kind: 'members' }, { kind: 'threads', view: { type: 'list' } }).kind).toBe('threads');
  });

  it('lies over the conversation where both do not fit side by side', () => {
    const cases: [area: number, panel: number, narrow: boolean, overlays: boolean][] = [
      [956, 320, false, false], // 1280 px window, members panel
      [956, 450, false, false], // 1280 px window, thread panel
      [956, 600, false, true], // 1280 px window, widest thread panel
      [576, 320, false, true], // 900 px window
      [640, 320, true, true], // narrow layout: always over the conversation
    ];
    for (const [area, panel, narrow, overlays] of cases) expect(panelOverlays(area, panel, narrow), `${area} ${panel}`).toBe(overlays);
  });

  it('gives the same panel for a width whatever sizes the window had before', () => {
    const members: SidePanel = { kind: 'members' };
    const thread: SidePanel = { kind: 'threads', view: { type: 'thread', rootEventId: '$root' } };
    const none: SidePanel = { kind: 'none' };
    const resize = (memory: PanelMemory, ...roomy: boolean[]) => roomy.reduce(panelAfterResize, memory);
    // Started wide with the members panel (as a wide start shows): small hides it, wide again
    // brings it back.
    expect(resize({ panel: members, putAway: none }, false).panel).toEqual(none);
    expect(resize({ panel: members, putAway: none }, false, true).panel).toEqual(members);
    // Started small (no panel, the members panel kept for later): wide shows it.
    expect(resize({ panel: none, putAway: members }, true).panel).toEqual(members);
    // An open thread comes back after the window was small for a while.
    expect(resize({ panel: thread, putAway: none }, false, false, true).panel).toEqual(thread);
    // A panel closed on a wide window stays closed through a shrink and a grow.
    expect(resize({ panel: none, putAway: none }, false, true).panel).toEqual(none);
    // A panel opened on a small window stays and forgets the earlier one.
    expect(resize({ panel: thread, putAway: members }, true)).toEqual({ panel: thread, putAway: none });
  });
});

describe('a thread root fetched from the server', () => {
  it('reads the decrypted event when there is one, and marks an undecryptable one', async () => {
    const { rootFromSource } = await import('./ThreadPanel');
    const original = { sender: '@b:s', origin_server_ts: 42, type: 'm.room.encrypted', content: {} };
    expect(
      rootFromSource('$r', { original, decrypted: { sender: '@b:s', content: { body: 'secret' } } }),
    ).toMatchObject({
      sender: '@b:s',
      timestamp: 42,
      content: { type: 'text', body: 'secret' },
    });
    expect(rootFromSource('$r', { original, decrypted: null }).content).toEqual({ type: 'unableToDecrypt' });
  });

  it('keeps the HTML of a formatted root so that it is drawn, not shown as Markdown', async () => {
    const { rootFromSource } = await import('./ThreadPanel');
    const content = { body: '- a', format: 'org.matrix.custom.html', formatted_body: '<ul><li>a</li></ul>' };
    const original = { sender: '@b:s', origin_server_ts: 1, type: 'm.room.message', content };
    expect(rootFromSource('$r', { original, decrypted: null }).content).toEqual({
      type: 'text',
      body: '- a',
      html: '<ul><li>a</li></ul>',
    });
  });
});
