/** The section most visible in a scroll area, for the side bar's highlight. */
import { useEffect, useState, type RefObject } from 'react';

const THRESHOLDS = [0, 0.25, 0.5, 0.75, 1];

export function useActiveSection(root: RefObject<HTMLElement | null>, ids: readonly string[]): string | null {
  const [active, setActive] = useState<string | null>(null);
  const key = ids.join('\n');
  useEffect(() => {
    const container = root.current;
    if (!container || typeof IntersectionObserver === 'undefined') return;
    const ratios = new Map<string, number>();
    const observer = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) ratios.set((entry.target as HTMLElement).dataset.section ?? '', entry.intersectionRatio);
        let best: string | null = null;
        let bestRatio = 0;
        for (const id of ids) {
          const ratio = ratios.get(id) ?? 0;
          if (ratio > bestRatio) [best, bestRatio] = [id, ratio];
        }
        if (best) setActive(best);
      },
      { root: container, threshold: THRESHOLDS },
    );
    for (const section of container.querySelectorAll<HTMLElement>('[data-section]')) observer.observe(section);
    return () => observer.disconnect();
    // The ids are compared by their joined text.
  }, [root, key]);
  return active ?? ids[0] ?? null;
}
