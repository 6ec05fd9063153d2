/** The interface density tables: sizes in pixels of the room list, member list and space bar,
 * per density and per scale (desktop, or touch for fingers), set on the root as "--hv-ui-" plus
 * the key. */

export type Density = 'compact' | 'default' | 'spacious';
export type UiScale = 'desktop' | 'touch';

export interface DensitySizes {
  roomRow: number;
  roomAvatar: number;
  categoryHeader: number;
  memberRow: number;
  roleHeader: number;
  spaceGap: number;
}

const row = (
  roomRow: number,
  roomAvatar: number,
  categoryHeader: number,
  memberRow: number,
  roleHeader: number,
  spaceGap: number,
): DensitySizes => ({ roomRow, roomAvatar, categoryHeader, memberRow, roleHeader, spaceGap });

export const DENSITY_TABLES: Readonly<Record<UiScale, Readonly<Record<Density, DensitySizes>>>> = {
  desktop: {
    compact: row(32, 24, 22, 32, 26, 4),
    default: row(40, 32, 26, 38, 30, 6),
    spacious: row(48, 36, 32, 46, 36, 10),
  },
  touch: {
    compact: row(64, 42, 40, 48, 38, 14),
    default: row(72, 48, 44, 54, 42, 16),
    spacious: row(80, 54, 48, 62, 48, 20),
  },
};

/** Message spacing: how much of the default spacing between messages each choice keeps. */
export const CHAT_DENSITY_FACTOR: Readonly<Record<Density, number>> = { compact: 0.35, default: 1, spacious: 1.8 };

/** The chat text size that scales to 1. */
export const BASE_CHAT_FONT_SIZE = 15;

/** The scale in effect: an explicit choice, or touch on a narrow window when automatic. */
export function effectiveScale(choice: 'auto' | UiScale, narrowWindow: boolean): UiScale {
  if (choice === 'auto') return narrowWindow ? 'touch' : 'desktop';
  return choice;
}

/** The root properties for the chosen sizes: the density table of the scale, the chat text
 * scale and the message spacing. Unknown values read as their defaults. */
export function displayProperties(options: {
  uiDensity: string;
  scale: UiScale;
  chatFontSize: number;
  chatDensity: string;
}): Record<string, string> {
  const table = DENSITY_TABLES[options.scale];
  const sizes = table[options.uiDensity as Density] ?? table.default;
  const properties: Record<string, string> = {};
  for (const [key, pixels] of Object.entries(sizes)) properties[`--hv-ui-${key}`] = `${pixels}px`;
  const fontSize = Number.isFinite(options.chatFontSize) && options.chatFontSize > 0 ? options.chatFontSize : BASE_CHAT_FONT_SIZE;
  properties['--hv-chat-scale'] = String(fontSize / BASE_CHAT_FONT_SIZE);
  properties['--hv-chat-density'] = String(CHAT_DENSITY_FACTOR[options.chatDensity as Density] ?? 1);
  return properties;
}
