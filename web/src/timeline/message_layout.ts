/** The message layout as stored by the appearance settings; anything else reads as the default,
 * "modern". */
import type { MessageLayout } from '../settings/synced_settings';

const LAYOUTS: readonly MessageLayout[] = ['modern', 'classic', 'compact'];

export function messageLayoutOf(stored: unknown): MessageLayout {
  return LAYOUTS.includes(stored as MessageLayout) ? (stored as MessageLayout) : 'modern';
}
