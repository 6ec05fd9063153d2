/** A capture source as the shell lists it. */
export interface CaptureSource {
  id: string;
  name: string | null;
  thumbnail: string;
  appName?: string | null;
}

/** The page's form of a capture source, as the source picker shows it. */
export interface PickerEntry {
  id: string;
  name: string;
  display_id: string;
  thumbnail: { dataUrl: string };
  appIcon: null;
}

export interface PickerChoice {
  id: string;
  name: string;
  audio: boolean;
}

/** Picker entries of the sources; unnamed sources (screens) are numbered in list order. */
export function pickerEntries(
  sources: readonly CaptureSource[],
  screenName: (number: number) => string,
): PickerEntry[] {
  let unnamed = 0;
  return sources.map((source) => ({
    id: source.id,
    name: source.name ?? screenName(++unnamed),
    display_id: '',
    thumbnail: { dataUrl: source.thumbnail },
    appIcon: null,
  }));
}

/** The hand-shake between a screen share that needs a source and the picker that offers them:
 * one pending request at a time, answered by the picker's choice (or null). */
export class DesktopPicker {
  private pending: ((choice: PickerChoice | null) => void) | null = null;
  private readonly openers = new Set<() => void>();

  /** Asks for a source; an earlier request still pending is answered with null. */
  open(): Promise<PickerChoice | null> {
    this.answer(null);
    return new Promise((resolve) => {
      this.pending = resolve;
      for (const opener of [...this.openers]) opener();
    });
  }

  onOpen(opener: () => void): () => void {
    this.openers.add(opener);
    return () => this.openers.delete(opener);
  }

  answer(choice: PickerChoice | null): void {
    const pending = this.pending;
    this.pending = null;
    pending?.(choice);
  }
}
