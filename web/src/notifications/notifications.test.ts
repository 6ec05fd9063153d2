// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';

import { SOUND_SCORES, wavFile } from '../../tools/interface_sounds';
import { showBanner } from './banner';
import { inviterLabel, newInvites, planNotification, type CoreNotification, type PlanContext } from './notification_plan';
import { interfaceSounds, playSound } from './sounds';

const item: CoreNotification = {
  roomId: '!room:hs',
  roomName: 'Project',
  eventId: '$e',
  sender: '@alice:hs',
  senderName: 'Alice',
  body: 'lunch?',
  spoiler: false,
  isDirect: false,
};

const context: PlanContext = {
  userId: '@me:hs',
  visible: true,
  currentRoomId: '!other:hs',
  sounds: true,
  banners: true,
  texts: { inRoom: (name, room) => `${name} in ${room}`, spoiler: '[Spoiler]', newMessage: 'New message' },
};

describe('planNotification', () => {
  it.each([
    ['the room on screen while visible', item, { currentRoomId: '!room:hs' }, { sound: false }],
    ['another room while visible', item, {}, { sound: true }],
    ['another room with sounds off', item, { sounds: false }, { sound: false }],
    ['an own message', { ...item, sender: '@me:hs' }, { visible: false }, { sound: false }],
    ['the window hidden, banners off', item, { visible: false, banners: false }, { sound: true }],
    [
      'the window hidden',
      item,
      { visible: false, currentRoomId: '!room:hs' },
      { sound: true, banner: { title: 'Alice in Project', body: 'lunch?', route: '/r/!room%3Ahs' } },
    ],
    [
      'a spoiler in a nameless direct chat',
      { ...item, spoiler: true, body: '', roomName: null, senderName: null, isDirect: true },
      { visible: false },
      { sound: true, banner: { title: '@alice:hs in !room:hs', body: '[Spoiler]', route: '/dm/!room%3Ahs' } },
    ],
    [
      'an empty body',
      { ...item, body: '' },
      { visible: false },
      { sound: true, banner: { title: 'Alice in Project', body: 'New message', route: '/r/!room%3Ahs' } },
    ],
  ])('%s', (_what, notification, change, expected) => {
    expect(planNotification(notification, { ...context, ...change })).toEqual(expected);
  });
});

describe('invites', () => {
  it('announces only ids that are new and names the inviter as well as it can', () => {
    expect(newInvites(new Set(['!a']), new Set(['!a', '!b']))).toEqual(['!b']);
    expect(inviterLabel({ inviterId: '@bob:hs', inviterName: 'Bob' })).toBe('Bob');
    expect(inviterLabel({ inviterId: '@bob:hs' })).toBe('bob');
    expect(inviterLabel(null)).toBeNull();
  });
});

describe('showBanner', () => {
  afterEach(() => {
    delete window.desktopAPI;
    vi.unstubAllGlobals();
  });

  it('goes to the shell first and falls back to the browser only when the shell could not show it', async () => {
    const created: unknown[] = [];
    class FakeNotification {
      static permission = 'granted';
      constructor(title: string, options: NotificationOptions) {
        created.push({ title, ...options });
      }
    }
    vi.stubGlobal('Notification', FakeNotification);
    const showNotification = vi.fn().mockResolvedValueOnce(true).mockResolvedValueOnce(false);
    window.desktopAPI = { showNotification } as unknown as typeof window.desktopAPI;

    await showBanner('Alice in Project', 'lunch?', '/r/!room%3Ahs');
    expect(showNotification).toHaveBeenCalledWith(
      expect.objectContaining({ title: 'Alice in Project', body: 'lunch?', roomUrl: '/r/!room%3Ahs' }),
    );
    expect(created).toEqual([]);

    await showBanner('Alice in Project', 'again');
    expect(created).toEqual([expect.objectContaining({ title: 'Alice in Project', body: 'again', silent: true })]);
  });
});

describe('sounds', () => {
  it('has a synthesised file for each of the 18 interface sounds', () => {
    const files = Object.values(interfaceSounds).map((path) => path.replace('/assets/sounds/', ''));
    expect(files).toHaveLength(18);
    expect(Object.keys(SOUND_SCORES).sort()).toEqual([...files].sort());
    const wav = wavFile(SOUND_SCORES['alert.wav']);
    expect(new TextDecoder().decode(wav.slice(0, 4))).toBe('RIFF');
    expect(new DataView(wav.buffer).getUint32(40, true)).toBe(wav.length - 44);
  });

  it('plays at half volume and ignores a refused play', () => {
    const played: { src: string; volume: number }[] = [];
    vi.stubGlobal(
      'Audio',
      class {
        volume = 1;
        constructor(public src: string) {}
        play() {
          played.push({ src: this.src, volume: this.volume });
          return Promise.reject(new Error('autoplay refused'));
        }
      },
    );
    expect(() => playSound('alert')).not.toThrow();
    expect(played).toEqual([{ src: '/assets/sounds/alert.wav', volume: 0.5 }]);
    vi.unstubAllGlobals();
  });
});
