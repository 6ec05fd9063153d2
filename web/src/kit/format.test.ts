import { describe, expect, it } from 'vitest';

import { i18n } from '../i18n/i18n';
import { avatarColour, avatarHue, avatarInitial, userAvatarColour, userAvatarHue } from './avatar_colour';
import { clockTime, dayLabel, formatDuration, formatSize, relativeTime } from './format';

const t = i18n.getFixedT('en');
const now = new Date(2026, 4, 20, 12, 0, 0).getTime();
const ago = (ms: number) => now - ms;
const MIN = 60_000;

describe('formats', () => {
  it.each([
    { seconds: 3_725, expected: '1h 2m' },
    { seconds: 65, expected: '1:05' },
    { seconds: 59.9, expected: '0:59' },
    { seconds: -4, expected: '0:00' },
  ])('duration of $seconds s is $expected', ({ seconds, expected }) => {
    expect(formatDuration(seconds)).toBe(expected);
  });

  it.each([
    { bytes: 1_023, expected: '1023 B' },
    { bytes: 1_536, expected: '1.5 KB' },
    { bytes: 1_048_576, expected: '1.0 MB' },
    { bytes: 5_347_737, expected: '5.1 MB' },
  ])('size of $bytes bytes is $expected', ({ bytes, expected }) => {
    expect(formatSize(bytes)).toBe(expected);
  });

  it.each([
    { time: ago(59_999), expected: 'just now' },
    { time: ago(MIN), expected: '1m ago' },
    { time: ago(59 * MIN + 59_999), expected: '59m ago' },
    { time: ago(3 * 60 * MIN + 1), expected: '3h ago' },
    { time: ago(6 * 24 * 60 * MIN), expected: '6d ago' },
    { time: NaN, expected: '' },
  ])('relative time $expected', ({ time, expected }) => {
    expect(relativeTime(time, t, 'en', now)).toBe(expected);
  });

  it('gives a week-old time the short day label, and names today and yesterday', () => {
    expect(relativeTime(ago(8 * 24 * 60 * MIN), t, 'en', now)).toBe('Tue, May 12');
    expect(dayLabel(now - 1, t, 'en', now)).toBe('Today');
    expect(dayLabel(new Date(2026, 4, 19, 23, 59).getTime(), t, 'en', now)).toBe('Yesterday');
    expect(dayLabel(new Date(2026, 4, 12).getTime(), t, 'en', now)).toBe('Tuesday, May 12');
    expect(clockTime(new Date(2026, 0, 1, 7, 5))).toBe('07:05');
  });
});

describe('avatar colour and initial', () => {
  it.each([
    { name: 'alice', hue: 18, initial: 'A' },
    { name: '', hue: Math.round((63 * 137.508) % 360), initial: '?' },
    { name: '😀 smile', hue: Math.round((0x1f600 * 137.508) % 360) % 360, initial: '😀' },
  ])('of "$name"', ({ name, hue, initial }) => {
    expect(avatarHue(name)).toBe(hue);
    expect(avatarInitial(name)).toBe(initial);
    expect(avatarColour(name)).toBe(`hsl(${hue}, 60%, 42%)`);
  });

  it('gives people whose names begin alike their own colours, from the whole user id', () => {
    // Both names, and both ids, begin with the same character: the first-character rule alone
    // colours them the same.
    const ada = '@demo-ada:localhost';
    const ben = '@demo-ben:localhost';
    expect(avatarHue(ada)).toBe(avatarHue(ben));
    expect(userAvatarHue(ada)).not.toBe(userAvatarHue(ben));
    expect(userAvatarColour(ada)).toBe(`hsl(${userAvatarHue(ada)}, 60%, 42%)`);
    // The same id always gives the same colour.
    expect(userAvatarHue(ada)).toBe(userAvatarHue('@demo-ada:localhost'));
    // Ids that differ in a character or two land well apart on the wheel.
    const apart = (x: number, y: number) => Math.min(Math.abs(x - y), 360 - Math.abs(x - y));
    expect(apart(userAvatarHue(ada), userAvatarHue(ben))).toBeGreaterThan(20);
    expect(apart(userAvatarHue('@user-f0eb3a607e48:127.0.0.1:34663'), userAvatarHue('@user-f2fd200fc902:127.0.0.1:34663'))).toBeGreaterThan(20);
    expect(apart(userAvatarHue('@ada:localhost'), userAvatarHue('@adb:localhost'))).toBeGreaterThan(20);
  });
});
