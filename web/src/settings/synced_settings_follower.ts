import { SYNCED_PREFERENCE_FIELDS, validateSyncedSettings, type SyncedSettings } from './synced_settings';
import type { Preferences } from './preferences';

/** How long local changes settle before the synced settings are written back. */
export const SYNCED_WRITE_DELAY_MS = 500;

/** The settings this device wants synced, one value per key of the synced content. */
export type DesiredSettings = Record<string, unknown>;

export interface FollowerEnvironment {
  /** The values of this device: theme, layout, language and the synced preference fields. */
  desired(): DesiredSettings;
  apply(settings: SyncedSettings): void;
  write(content: Record<string, unknown>): Promise<unknown>;
}

/** The validated values of the synced content as a flat record, keyed like the content. */
function flatten(settings: SyncedSettings): DesiredSettings {
  const flat: DesiredSettings = { ...settings.preferences };
  if (settings.theme !== undefined) flat.theme = settings.theme;
  if (settings.messageLayout !== undefined) flat.messageLayout = settings.messageLayout;
  if (settings.language !== undefined) flat.language = settings.language;
  return flat;
}

const asObject = (content: unknown): Record<string, unknown> =>
  typeof content === 'object' && content !== null && !Array.isArray(content)
    ? (content as Record<string, unknown>)
    : {};

/** Follows the synced settings event of one account and writes this device's settings back.
 *
 * Every event is validated field by field and its valid values applied here. Once the first
 * event arrived (an absent one too), each local change starts a short timer; when it fires, the
 * keys whose local value differs from the synced one are written back over the raw content, so
 * keys of other versions survive. A key the last event carried with a value this version cannot
 * read (a newer device's theme, say) is left alone until it is changed here. */
export class SyncedSettingsFollower {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private raw: Record<string, unknown> = {};
  private synced: DesiredSettings = {};
  /** Keys present in the content but unreadable, with the local value when the event came. */
  private unreadable = new Map<string, unknown>();
  private received = false;
  private disposed = false;

  constructor(private readonly environment: FollowerEnvironment) {}

  /** An event from the server (null when the account has none). */
  receive(content: unknown): void {
    if (this.disposed) return;
    this.raw = asObject(content);
    const settings = validateSyncedSettings(this.raw);
    this.synced = flatten(settings);
    this.environment.apply(settings);
    const local = this.environment.desired();
    this.unreadable = new Map(
      Object.keys(local)
        .filter((key) => Object.hasOwn(this.raw, key) && !Object.hasOwn(this.synced, key))
        .map((key) => [key, local[key]]),
    );
    this.received = true;
    this.schedule();
  }

  /** A local value changed: write back once the changes settle. */
  localChanged(): void {
    if (this.received && !this.disposed) this.schedule();
  }

  dispose(): void {
    this.disposed = true;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  /** The keys to write and their values; empty when the server already agrees. */
  changes(): Record<string, unknown> {
    const local = this.environment.desired();
    const changed: Record<string, unknown> = {};
    for (const [key, value] of Object.entries(local)) {
      if ((this.synced[key] ?? null) === (value ?? null)) continue;
      if (this.unreadable.has(key) && this.unreadable.get(key) === value) continue;
      changed[key] = value;
    }
    return changed;
  }

  private schedule(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      this.flush();
    }, SYNCED_WRITE_DELAY_MS);
  }

  private flush(): void {
    const changed = this.changes();
    if (Object.keys(changed).length === 0) return;
    const content = { ...this.raw, ...changed };
    // Until the server echoes it, what was written counts as synced.
    this.raw = content;
    this.synced = { ...this.synced, ...changed };
    for (const key of Object.keys(changed)) this.unreadable.delete(key);
    this.environment.write(content).catch(() => {});
  }
}

/** This device's synced values from its theme, layout, language and preferences. */
export function desiredSettings(
  theme: string,
  messageLayout: string,
  language: string,
  preferences: Preferences,
): DesiredSettings {
  const desired: DesiredSettings = { theme, messageLayout, language };
  for (const field of SYNCED_PREFERENCE_FIELDS) desired[field] = preferences[field];
  return desired;
}
