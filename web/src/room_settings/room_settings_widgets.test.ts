// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';

import { forgetLoadedValues } from '../settings/local_value';
import { bridgesOf, parseBridge } from './bridges';
import { checkWidgetJson, contentToSave, editorText, normaliseWidgetUrl, widgetEntry } from './widget_editor';
import { hasWidgetConsent, mayFrame, rememberWidgetConsent, widgetOrigin } from './widget_open';

const bridge = {
  bridgebot: '@bot:hs',
  creator: '@alice:hs',
  protocol: { id: 'irc', displayname: 'IRC', avatar_url: 'mxc://hs/irc' },
  network: { id: 'libera', displayname: 'Libera' },
  channel: { id: 42, displayname: '#matrix', external_url: 'https://libera.chat/#matrix' },
};

describe('bridges', () => {
  it('needs a bot, a protocol and a channel, each side with an id', () => {
    const cases: [string, unknown][] = [
      ['no bot', { ...bridge, bridgebot: undefined }],
      ['no protocol', { ...bridge, protocol: undefined }],
      ['no channel', { ...bridge, channel: undefined }],
      ['channel without id', { ...bridge, channel: { displayname: '#x' } }],
      ['channel id not finite', { ...bridge, channel: { id: null } }],
      ['not an object', 'irc'],
    ];
    for (const [name, content] of cases) expect(parseBridge('k', content), name).toBeNull();
    const parsed = parseBridge('k', bridge)!;
    expect(parsed.channel).toEqual({ id: '42', displayName: '#matrix', avatarUrl: null, externalUrl: 'https://libera.chat/#matrix' });
    expect(parsed.protocol.avatarUrl).toBe('mxc://hs/irc');
    expect(parsed.creator).toBe('@alice:hs');
  });

  it('shows only content pictures and web links', () => {
    const parsed = parseBridge('k', {
      ...bridge,
      protocol: { id: 'irc', avatar_url: 'https://tracker.example/p.png' },
      channel: { id: 'c', external_url: 'javascript:alert(1)' },
    })!;
    expect(parsed.protocol.avatarUrl).toBeNull();
    expect(parsed.channel.externalUrl).toBeNull();
  });

  it('keeps one bridge per state key, the standard type first, and skips broken entries', () => {
    const standard = [['a', bridge], ['b', { bridgebot: '@x:hs' }], 'junk'];
    const unstable = [['a', { ...bridge, bridgebot: '@other:hs' }], ['b', bridge], ['c', bridge]];
    const bridges = bridgesOf([standard, unstable]);
    expect(bridges.map((entry) => [entry.stateKey, entry.bot])).toEqual([
      ['a', '@bot:hs'],
      ['b', '@bot:hs'],
      ['c', '@bot:hs'],
    ]);
  });
});

describe('the widget editor', () => {
  it('accepts only a non-empty JSON object', () => {
    expect(checkWidgetJson('  ')).toEqual({ ok: false, problem: 'empty' });
    expect(checkWidgetJson('[1]')).toEqual({ ok: false, problem: 'notObject' });
    expect(checkWidgetJson('{}')).toEqual({ ok: false, problem: 'notObject' });
    expect(checkWidgetJson('{"a":')).toMatchObject({ ok: false, problem: 'parse' });
    expect(checkWidgetJson('{"a":{}}')).toEqual({ ok: true, value: { a: {} } });
  });

  it('takes the edited key, else the first, and its content object, else the entry itself', () => {
    const value = { first: { url: 'https://one' }, w1: { content: { url: 'https://two' } }, bad: 3 };
    expect(widgetEntry(value, 'w1')).toEqual({ stateKey: 'w1', content: { url: 'https://two' } });
    expect(widgetEntry(value, 'gone')).toEqual({ stateKey: 'gone', content: { url: 'https://one' } });
    expect(widgetEntry(value, null)).toEqual({ stateKey: 'first', content: { url: 'https://one' } });
    expect(widgetEntry({ bad: 3 }, null)).toBeNull();
  });

  it('saves web addresses only, with the typed name', () => {
    const cases: [string, string][] = [
      ['  https://pad.example/a//  ', 'https://pad.example/a'],
      ['HTTP://pad.example', 'HTTP://pad.example'],
      ['pad.example/', 'https://pad.example'],
      ['javascript:alert(1)', 'https://javascript:alert(1)'],
    ];
    for (const [typed, saved] of cases) expect(normaliseWidgetUrl(typed), typed).toBe(saved);
    const content = { type: 'm.custom', url: 'pad.example', name: 'Old' };
    expect(contentToSave(content, ' New ')).toEqual({ type: 'm.custom', url: 'https://pad.example', name: 'New' });
    expect(contentToSave(content, '')).toMatchObject({ name: 'Old' });
    expect(content.url).toBe('pad.example');
  });

  it('opens a widget as its state event, which reads back to the same content', () => {
    const widget = { id: 'w1', kind: 'm.custom', name: 'Pad', url: 'https://pad.example', creator: '@a:hs', data: { x: 1 } };
    const check = checkWidgetJson(editorText(widget, '@me:hs'));
    expect(check.ok).toBe(true);
    if (!check.ok) return;
    expect(widgetEntry(check.value, 'w1')!.content).toEqual({ type: 'm.custom', url: 'https://pad.example', name: 'Pad', creatorUserId: '@a:hs', data: { x: 1 } });
  });
});

describe('opening a widget', () => {
  afterEach(() => {
    localStorage.clear();
    forgetLoadedValues();
  });

  it('loads only web pages of another site', () => {
    const own = 'http://127.0.0.1:4000';
    const cases: [string, string | null][] = [
      ['https://pad.example/x?a=$matrix_user_id', 'https://pad.example'],
      ['http://127.0.0.1:5000/w', 'http://127.0.0.1:5000'],
      ['http://127.0.0.1:4000/w', null],
      ['javascript:alert(1)', null],
      ['data:text/html,x', null],
      ['not a url', null],
    ];
    for (const [address, origin] of cases) expect(widgetOrigin(address, own), address).toBe(origin);
    expect(mayFrame('https://pad.example')).toBe(true);
    expect(mayFrame('http://localhost:5000')).toBe(true);
    expect(mayFrame('http://pad.example')).toBe(false);
  });

  it('remembers consent per account, room, widget and site', () => {
    expect(hasWidgetConsent('@me:hs', '!r', 'w', 'https://a.example')).toBe(false);
    rememberWidgetConsent('@me:hs', '!r', 'w', 'https://a.example');
    rememberWidgetConsent('@me:hs', '!r', 'w', 'https://a.example');
    expect(hasWidgetConsent('@me:hs', '!r', 'w', 'https://a.example')).toBe(true);
    const others: [string, string, string, string][] = [
      ['@me:hs', '!r', 'w', 'https://b.example'],
      ['@me:hs', '!other', 'w', 'https://a.example'],
      ['@me:hs', '!r', 'w2', 'https://a.example'],
      ['@you:hs', '!r', 'w', 'https://a.example'],
    ];
    for (const [user, room, widget, origin] of others) expect(hasWidgetConsent(user, room, widget, origin), `${user} ${room} ${widget} ${origin}`).toBe(false);
    expect(JSON.parse(localStorage.getItem('hv_widget_consent::@me:hs')!)).toHaveLength(1);
  });
});
