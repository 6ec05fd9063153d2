import { useEffect, useRef, useState } from 'react';

/** How long a bad connection must last before the page says it is offline. */
export const OFFLINE_DELAY_MS = 2_000;

const BAD_SYNC_STATES = new Set(['offline', 'error', 'terminated']);

/** Whether the page shows itself as offline. A bad sync state or an offline browser sets the
 * flag after a delay (a pending delay is not restarted); a running sync in an online browser
 * clears it at once. */
export class OfflineFlag {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private flagged = false;

  constructor(private readonly onChange: (offline: boolean) => void) {}

  get offline(): boolean {
    return this.flagged;
  }

  update(syncState: string | null, browserOnline: boolean): void {
    if (syncState === 'running' && browserOnline) {
      this.cancelTimer();
      this.set(false);
      return;
    }
    const bad = (syncState !== null && BAD_SYNC_STATES.has(syncState)) || !browserOnline;
    if (bad && !this.flagged && this.timer === null) {
      this.timer = setTimeout(() => {
        this.timer = null;
        this.set(true);
      }, OFFLINE_DELAY_MS);
    }
  }

  dispose(): void {
    this.cancelTimer();
  }

  private cancelTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private set(offline: boolean): void {
    if (offline === this.flagged) return;
    this.flagged = offline;
    this.onChange(offline);
  }
}

/** The offline flag for the given sync state, following the browser's online and offline
 * events. */
export function useOfflineFlag(syncState: string | null): boolean {
  const [offline, setOffline] = useState(false);
  const [browserOnline, setBrowserOnline] = useState(() => (typeof navigator === 'undefined' ? true : navigator.onLine));
  const flag = useRef<OfflineFlag | null>(null);

  useEffect(() => {
    const made = new OfflineFlag(setOffline);
    flag.current = made;
    const online = () => setBrowserOnline(true);
    const gone = () => setBrowserOnline(false);
    window.addEventListener('online', online);
    window.addEventListener('offline', gone);
    return () => {
      window.removeEventListener('online', online);
      window.removeEventListener('offline', gone);
      made.dispose();
      flag.current = null;
    };
  }, []);

  useEffect(() => {
    flag.current?.update(syncState, browserOnline);
  }, [syncState, browserOnline]);

  return offline;
}
