/** Stand-ins for the browser's storage and the shell's credential store, for tests. */
import type { CredentialStore } from './credential_store';

/** A `Storage` over a map, in insertion order. */
export class MemoryStorage implements Storage {
  private readonly map = new Map<string, string>();

  get length(): number {
    return this.map.size;
  }
  clear(): void {
    this.map.clear();
  }
  getItem(key: string): string | null {
    return this.map.get(key) ?? null;
  }
  key(index: number): string | null {
    return [...this.map.keys()][index] ?? null;
  }
  removeItem(key: string): void {
    this.map.delete(key);
  }
  setItem(key: string, value: string): void {
    this.map.set(key, String(value));
  }
  /** Every stored text, for searching. */
  dump(): string {
    return [...this.map].map(([key, value]) => `${key}=${value}`).join('\n');
  }
}

export class FakeCredentials implements CredentialStore {
  readonly entries = new Map<string, string>();
  failWrites = false;
  failReads = false;

  async get(key: string): Promise<string | null> {
    if (this.failReads) throw 'credential store: locked';
    return this.entries.get(key) ?? null;
  }
  async set(key: string, secret: string): Promise<void> {
    if (this.failWrites) throw 'credential store: locked';
    this.entries.set(key, secret);
  }
  async delete(key: string): Promise<void> {
    this.entries.delete(key);
  }
}
