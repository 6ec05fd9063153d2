import { useMediaQuery } from './use_media_query';

/** The width at and below which the layout takes its narrow form. */
const NARROW_QUERY = '(max-width: 768px)';

/** Whether the window is narrow; follows resizing. */
export function useNarrowWindow(): boolean {
  return useMediaQuery(NARROW_QUERY);
}
