/** After a new version is deployed, the code chunks of the old one may be gone: a lazily loaded
 * view then fails to load. The page reloads once to pick up the new version; a session key keeps
 * a chunk that fails again from reloading the page over and over. */
export const CHUNK_RELOAD_KEY = 'chunk_reload_attempted';

/** Reloads once for a failed chunk; answers whether it did. */
export function reloadForFailedChunk(storage: Pick<Storage, 'getItem' | 'setItem'>, reload: () => void): boolean {
  try {
    if (storage.getItem(CHUNK_RELOAD_KEY) !== null) return false;
    storage.setItem(CHUNK_RELOAD_KEY, '1');
  } catch {
    // Without session storage there is no way to tell a second failure: never reload.
    return false;
  }
  reload();
  return true;
}

/** Listens for failed chunk loads (the bundler's preload error) and clears the key once the page
 * has finished loading. */
export function installChunkReload(target: Window = window): void {
  target.addEventListener('vite:preloadError', (event) => {
    if (reloadForFailedChunk(target.sessionStorage, () => target.location.reload())) event.preventDefault();
  });
  const clear = () => {
    try {
      target.sessionStorage.removeItem(CHUNK_RELOAD_KEY);
    } catch {
      // Nothing stored.
    }
  };
  if (target.document.readyState === 'complete') clear();
  else target.addEventListener('load', clear, { once: true });
}
