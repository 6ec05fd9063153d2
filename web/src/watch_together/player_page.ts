/** The address of the player page: the page's own copy. The test build can name a stand-in for
 * YouTube's player script (stored under `hv_youtube_player_script`), so its journeys never reach
 * YouTube; the shipped build ignores that setting. */
import { PLAYER_PAGE_PATH } from './player_bridge';

export const PLAYER_SCRIPT_TEST_KEY = 'hv_youtube_player_script';

export function playerPageAddress(testBuild = import.meta.env.MODE === 'e2e'): string {
  if (!testBuild) return PLAYER_PAGE_PATH;
  let script: string | null = null;
  try {
    script = localStorage.getItem(PLAYER_SCRIPT_TEST_KEY);
  } catch {
    // No storage: YouTube's own script.
  }
  return script ? `${PLAYER_PAGE_PATH}?api=${encodeURIComponent(script)}` : PLAYER_PAGE_PATH;
}
