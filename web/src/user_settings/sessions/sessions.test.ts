import { describe, expect, it } from 'vitest';

import { CurrentDeviceRemoval, removableDeviceIds, renamedName, sessionRows, type DeviceInfo } from './session_rows';

const device = (deviceId: string, more: Partial<DeviceInfo> = {}): DeviceInfo => ({
  deviceId,
  isCurrent: false,
  isVerified: false,
  crossSignedByOwner: false,
  ...more,
});

describe('the session rows', () => {
  const rows = sessionRows([
    device('OLDPHONE', { isVerified: true, displayName: 'Phone', lastSeenTs: 1_700_000_000_000, lastSeenIp: '10.0.0.2' }),
    device('LAPTOP', { displayName: '  ' }),
    device('TABLET', { isVerified: true, lastSeenTs: 0 }),
    device('THISONE', { isCurrent: true, isVerified: true, displayName: 'Desk' }),
    device('KIOSK'),
  ]);

  it('put the current device first, then unverified ones, the rest in the server order', () => {
    expect(rows.map((row) => row.deviceId)).toEqual(['THISONE', 'LAPTOP', 'KIOSK', 'OLDPHONE', 'TABLET']);
  });

  it('name a device by its id when it has no name, and treat a zero time as unknown', () => {
    const byId = new Map(rows.map((row) => [row.deviceId, row]));
    expect(byId.get('LAPTOP')).toMatchObject({ displayName: 'LAPTOP', isVerified: false, lastSeenIp: null, lastSeenTs: null });
    expect(byId.get('OLDPHONE')).toMatchObject({ displayName: 'Phone', isVerified: true, lastSeenIp: '10.0.0.2', lastSeenTs: 1_700_000_000_000 });
    expect(byId.get('TABLET')?.lastSeenTs).toBeNull();
  });

  it.each([
    { ids: ['LAPTOP'], expected: ['LAPTOP'] },
    { ids: ['LAPTOP', 'KIOSK', 'LAPTOP', ' '], expected: ['LAPTOP', 'KIOSK'] },
    { ids: [], expected: [] },
  ])('remove $ids as $expected', ({ ids, expected }) => {
    expect(removableDeviceIds(ids, rows)).toEqual(expected);
  });

  it('refuse to remove the current device, alone or among others', () => {
    expect(() => removableDeviceIds(['THISONE'], rows)).toThrow(CurrentDeviceRemoval);
    expect(() => removableDeviceIds(['LAPTOP', ' THISONE'], rows)).toThrow(CurrentDeviceRemoval);
  });

  it.each([
    { draft: '  Work laptop ', expected: 'Work laptop' },
    { draft: '   ', expected: null },
    { draft: 'LAPTOP', expected: null },
    { draft: 'x'.repeat(65), expected: null },
    { draft: 'x'.repeat(64), expected: 'x'.repeat(64) },
  ])('rename "$draft" to $expected', ({ draft, expected }) => {
    expect(renamedName(draft, rows[1])).toBe(expected);
  });
});
