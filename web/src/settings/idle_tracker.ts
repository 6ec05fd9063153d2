/** How long the window may go without input before the user counts as idle. */
export const IDLE_AFTER_MS = 300_000;

/** The window events that count as the user being there. Only the window's own scroll and focus
 * count: an inner element scrolled or focused by the page itself (a conversation following new
 * messages) says nothing about the user. */
export const ACTIVITY_EVENTS = ['mousemove', 'keydown', 'pointerdown', 'scroll', 'focus'] as const;

/** Tells when the user goes idle and when they are back: idle a fixed time after the last
 * activity, active again at the next one. */
export class IdleTracker {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private idle = false;

  constructor(
    private readonly onChange: (idle: boolean) => void,
    private readonly idleAfterMs = IDLE_AFTER_MS,
  ) {
    this.restart();
  }

  get isIdle(): boolean {
    return this.idle;
  }

  activity(): void {
    if (this.idle) {
      this.idle = false;
      this.onChange(false);
    }
    this.restart();
  }

  dispose(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private restart(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      this.idle = true;
      this.onChange(true);
    }, this.idleAfterMs);
  }
}

/** Tracks activity in the window until the returned function is called. */
export function trackWindowIdle(onChange: (idle: boolean) => void, idleAfterMs = IDLE_AFTER_MS): () => void {
  const tracker = new IdleTracker(onChange, idleAfterMs);
  const activity = () => tracker.activity();
  // Input is caught before any view can stop it; scroll and focus only as the window's own.
  const capture = (name: string) => name !== 'scroll' && name !== 'focus';
  for (const name of ACTIVITY_EVENTS) window.addEventListener(name, activity, { capture: capture(name), passive: true });
  return () => {
    for (const name of ACTIVITY_EVENTS) window.removeEventListener(name, activity, { capture: capture(name) });
    tracker.dispose();
  };
}
