/** The still of an animated picture while it should not move: null while it is drawn, the
 * picture itself when no still can be drawn. */
import { useEffect, useState } from 'react';

import { stillFrameOf } from './still_frames';

export function useStillFrame(src: string | null, mimeType: string | null, wanted: boolean): string | null {
  const [still, setStill] = useState<{ src: string; still: string } | null>(null);
  useEffect(() => {
    if (!wanted || !src) return;
    let current = true;
    void stillFrameOf(src, mimeType).then((drawn) => current && setStill({ src, still: drawn ?? src }));
    return () => {
      current = false;
    };
  }, [src, mimeType, wanted]);
  return still && still.src === src ? still.still : null;
}
