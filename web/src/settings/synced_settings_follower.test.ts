import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { DEFAULT_PREFERENCES } from './preferences';
import { validateSyncedSettings, type SyncedSettings } from './synced_settings';
import { SYNCED_WRITE_DELAY_MS, SyncedSettingsFollower, desiredSettings } from './synced_settings_follower';

/** A device whose settings live in a plain object: applying synced values changes them. */
function device(seenBefore: Record<string, unknown> = {}) {
  const local = desiredSettings('Carbon', 'modern', 'en', { ...DEFAULT_PREFERENCES });
  const writes: Record<string, unknown>[] = [];
  let failWrites = false;
  let seen = seenBefore;
  const follower = new SyncedSettingsFollower({
    seen: () => seen,
    remember: (values) => (seen = values),
    desired: () => ({ ...local }),
    apply: (settings: SyncedSettings) => {
      if (settings.theme) local.theme = settings.theme;
      if (settings.messageLayout) local.messageLayout = settings.messageLayout;
      if (settings.language === 'en' || settings.language === 'de') local.language = settings.language;
      Object.assign(local, settings.preferences);
    },
    write: async (content) => {
      writes.push(content);
      if (failWrites) throw new Error('M_FORBIDDEN');
    },
  });
  return {
    local,
    writes,
    follower,
    failWrites: () => (failWrites = true),
    change(values: Record<string, unknown>) {
      Object.assign(local, values);
      follower.localChanged();
    },
  };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('validating synced settings', () => {
  it('keeps each valid field and drops each invalid one on its own', () => {
    const settings = validateSyncedSettings({
      theme: 'Neon',
      messageLayout: 'compact',
      language: '  ',
      markdown: false,
      prettifyLinks: 'yes',
      chatFontSize: 49,
      chatDensity: 'spacious',
      uiDensity: 'tiny',
      mediaVisibility: 'private',
      typingIndicators: null,
      other: 1,
    });
    expect(settings).toEqual({
      messageLayout: 'compact',
      preferences: { markdown: false, chatDensity: 'spacious', mediaVisibility: 'private' },
    });
    expect(validateSyncedSettings({ chatFontSize: 8 }).preferences).toEqual({ chatFontSize: 8 });
    expect(validateSyncedSettings({ chatFontSize: 14.5 }).preferences).toEqual({});
    expect(validateSyncedSettings(['theme'])).toEqual({ preferences: {} });
  });
});

describe('following synced settings', () => {
  it('applies only the valid fields and writes back the rest without touching unreadable values', async () => {
    const d = device();
    d.local.chatFontSize = 16;
    d.follower.receive({ theme: 'Neon', chatFontSize: 49, markdown: false, future: { kept: true } });
    expect(d.local.markdown).toBe(false);
    expect(d.local.theme).toBe('Carbon');
    expect(d.local.chatFontSize).toBe(16);

    await vi.advanceTimersByTimeAsync(SYNCED_WRITE_DELAY_MS);
    expect(d.writes).toHaveLength(1);
    // Keys the event lacked are filled in; the values it carried that this version cannot read
    // stay as another device wrote them, and so do unknown keys.
    expect(d.writes[0]).toMatchObject({ theme: 'Neon', chatFontSize: 49, markdown: false, future: { kept: true } });
    expect(d.writes[0]).toMatchObject({ messageLayout: 'modern', language: 'en', typingIndicators: true });

    // A choice made here afterwards does replace the unreadable value.
    d.change({ theme: 'Garnet' });
    await vi.advanceTimersByTimeAsync(SYNCED_WRITE_DELAY_MS);
    expect(d.writes).toHaveLength(2);
    expect(d.writes[1]).toMatchObject({ theme: 'Garnet', chatFontSize: 49, future: { kept: true } });
  });

  it('gives an account without the event one, holding this device’s values, after the delay', async () => {
    const d = device();
    d.follower.receive(null);
    await vi.advanceTimersByTimeAsync(SYNCED_WRITE_DELAY_MS - 1);
    expect(d.writes).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(d.writes).toEqual([desiredSettings('Carbon', 'modern', 'en', { ...DEFAULT_PREFERENCES })]);
  });

  it('writes once for changes within the delay, with the last value, and not when all agree', async () => {
    const d = device();
    d.change({ theme: 'Parrot' });
    await vi.advanceTimersByTimeAsync(SYNCED_WRITE_DELAY_MS * 4);
    expect(d.writes).toEqual([]); // nothing before the first event arrived

    d.follower.receive(desiredSettings('Carbon', 'modern', 'en', { ...DEFAULT_PREFERENCES }));
    d.change({ theme: 'Hallow' });
    await vi.advanceTimersByTimeAsync(SYNCED_WRITE_DELAY_MS - 100);
    d.change({ theme: 'Ethereal' });
    await vi.advanceTimersByTimeAsync(SYNCED_WRITE_DELAY_MS - 100);
    expect(d.writes).toEqual([]);
    await vi.advanceTimersByTimeAsync(100);
    expect(d.writes).toHaveLength(1);
    expect(d.writes[0].theme).toBe('Ethereal');

    // The server's echo of the write agrees with this device: nothing more is written.
    d.follower.receive(d.writes[0]);
    await vi.advanceTimersByTimeAsync(SYNCED_WRITE_DELAY_MS * 2);
    expect(d.writes).toHaveLength(1);
  });

  it('does not let the server’s copy of an earlier write undo a later change here', async () => {
    const d = device();
    d.follower.receive(desiredSettings('Carbon', 'modern', 'en', { ...DEFAULT_PREFERENCES }));
    d.change({ theme: 'Pewter' });
    await vi.advanceTimersByTimeAsync(SYNCED_WRITE_DELAY_MS);
    d.change({ theme: 'Umbra' });
    await vi.advanceTimersByTimeAsync(SYNCED_WRITE_DELAY_MS);
    expect(d.writes.map((content) => content.theme)).toEqual(['Pewter', 'Umbra']);
    // The copies come back late, with their keys in another order.
    d.follower.receive(Object.fromEntries(Object.entries(d.writes[0]).reverse()));
    expect(d.local.theme).toBe('Umbra');
    d.follower.receive(d.writes[1]);
    await vi.advanceTimersByTimeAsync(SYNCED_WRITE_DELAY_MS * 2);
    expect(d.local.theme).toBe('Umbra');
    expect(d.writes).toHaveLength(2);
  });

  it('keeps a change made here before a restart that the server never got, and writes it', async () => {
    const synced = desiredSettings('Carbon', 'modern', 'en', { ...DEFAULT_PREFERENCES });
    const d = device(synced);
    d.local.language = 'de'; // chosen, then the window closed within the delay
    d.follower.receive(synced);
    expect(d.local.language).toBe('de');
    await vi.advanceTimersByTimeAsync(SYNCED_WRITE_DELAY_MS);
    expect(d.writes).toEqual([{ ...synced, language: 'de' }]);
  });

  it('takes changes from another device without writing them back, and survives a failed write', async () => {
    const d = device();
    d.follower.receive(desiredSettings('Carbon', 'modern', 'en', { ...DEFAULT_PREFERENCES }));
    d.follower.receive({ ...desiredSettings('Umbra', 'classic', 'de', { ...DEFAULT_PREFERENCES }), chatFontSize: 18 });
    expect(d.local).toMatchObject({ theme: 'Umbra', messageLayout: 'classic', language: 'de', chatFontSize: 18 });
    await vi.advanceTimersByTimeAsync(SYNCED_WRITE_DELAY_MS);
    expect(d.writes).toEqual([]);

    d.failWrites();
    d.change({ markdown: false });
    await vi.advanceTimersByTimeAsync(SYNCED_WRITE_DELAY_MS);
    expect(d.writes).toHaveLength(1);
    expect(d.local.markdown).toBe(false);
  });
});
