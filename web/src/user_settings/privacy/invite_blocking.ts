/** Blocking every invite through the account-data event the homeserver enforces. */

const STABLE_TYPE = 'm.invite_permission_config';
const UNSTABLE_TYPE = 'org.matrix.msc4380.invite_permission_config';

/** The event type to use, by what the server says it supports; null when it supports neither. */
export function inviteBlockingType(unstableFeatures: readonly string[] | null | undefined): string | null {
  const features = unstableFeatures ?? [];
  if (features.includes('org.matrix.msc4380.stable')) return STABLE_TYPE;
  if (features.includes('org.matrix.msc4380')) return UNSTABLE_TYPE;
  return null;
}

export function blocksInvites(content: unknown): boolean {
  return typeof content === 'object' && content !== null && (content as { default_action?: unknown }).default_action === 'block';
}

export function inviteBlockingContent(block: boolean): Record<string, unknown> {
  return block ? { default_action: 'block' } : {};
}
