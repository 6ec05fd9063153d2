/** The own devices as the sessions list shows them, and which of them may be removed. */

/** One device of the account as the core lists it. */
export interface DeviceInfo {
  deviceId: string;
  displayName?: string | null;
  lastSeenIp?: string | null;
  lastSeenTs?: number | null;
  isCurrent: boolean;
  isVerified: boolean;
  crossSignedByOwner: boolean;
}

export interface SessionRow {
  deviceId: string;
  /** The device's name, or its id when it has none. */
  displayName: string;
  isCurrentDevice: boolean;
  /** Whether the account's own identity vouches for the device. */
  isVerified: boolean;
  lastSeenIp: string | null;
  lastSeenTs: number | null;
}

export function sessionRow(device: DeviceInfo): SessionRow {
  const name = device.displayName?.trim();
  return {
    deviceId: device.deviceId,
    displayName: name ? name : device.deviceId,
    isCurrentDevice: device.isCurrent,
    isVerified: device.isVerified,
    lastSeenIp: device.lastSeenIp || null,
    lastSeenTs: typeof device.lastSeenTs === 'number' && device.lastSeenTs > 0 ? device.lastSeenTs : null,
  };
}

/** The rows in the list's order: the current device first, then the unverified ones, the rest
 * as the server listed them. */
export function sessionRows(devices: readonly DeviceInfo[]): SessionRow[] {
  const rank = (row: SessionRow) => (row.isCurrentDevice ? 0 : row.isVerified ? 2 : 1);
  return devices
    .map(sessionRow)
    .map((row, index) => ({ row, index }))
    .sort((a, b) => rank(a.row) - rank(b.row) || a.index - b.index)
    .map(({ row }) => row);
}

/** A removal the page refuses before asking the server. */
export class CurrentDeviceRemoval extends Error {
  constructor() {
    super('this session cannot remove itself; sign out instead');
  }
}

/** The device ids a removal sends: each once, never the current device (signing out ends
 * this session; removing it from under the running client would lose its keys unannounced). */
export function removableDeviceIds(deviceIds: readonly string[], rows: readonly SessionRow[]): string[] {
  const current = rows.find((row) => row.isCurrentDevice)?.deviceId;
  const ids = [...new Set(deviceIds.map((id) => id.trim()).filter((id) => id))];
  if (current !== undefined && ids.includes(current)) throw new CurrentDeviceRemoval();
  return ids;
}

/** The name a rename sends, or null when there is nothing to save. */
export const MAX_SESSION_NAME = 64;
export function renamedName(draft: string, row: SessionRow): string | null {
  const name = draft.trim();
  if (!name || name.length > MAX_SESSION_NAME || name === row.displayName) return null;
  return name;
}
