import { SYNCED_PREFERENCE_FIELDS, flattenSynced, newsOnly, validateSyncedSettings, type SyncedSettings } from './synced_settings';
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
  /** The synced values this device last took up or wrote, kept across restarts. */
  seen(): DesiredSettings;
  remember(values: DesiredSettings): void;
}

const asObject = (content: unknown): Record<string, unknown> =>
  typeof content === 'object' && content !== null && !Array.isArray(content)
    ? (content as Record<string, unknown>)
    : {};

/** JSON text of a value with object keys sorted, so equal contents give equal texts whatever
 * order the server keeps the keys in. */
function stableText(value: unknown): string {
  return JSON.stringify(value, (_key, item: unknown) =>
    item && typeof item === 'object' && !Array.isArray(item)
      ? Object.fromEntries(Object.entries(item).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)))
      : item,
  );
}

/** Follows the synced settings event of one account and writes this device's settings back.
 *
 * Every event is validated field by field and its valid values that are news to this device
 * applied here. Once the first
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
  /** What this device wrote and the server has not sent back yet, as stable text. */
  private unechoed: string[] = [];

  constructor(private readonly environment: FollowerEnvironment) {}

  /** An event from the server (null when the account has none). */
  receive(content: unknown): void {
    if (this.disposed) return;
    // The server sending back a write of this device is no news: applying it could undo a
    // change made here since, so only what counts as synced moves on.
    const echo = this.unechoed.indexOf(stableText(content));
    if (echo >= 0) {
      // What was written is already counted as synced; a newer write may be on its way.
      this.unechoed.splice(0, echo + 1);
      return;
    }
    this.raw = asObject(content);
    const settings = validateSyncedSettings(this.raw);
    this.synced = flattenSynced(settings);
    this.environment.apply(newsOnly(settings, this.environment.seen()));
    this.environment.remember(this.synced);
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
    this.unechoed.push(stableText(content));
    this.environment.remember(this.synced);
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
