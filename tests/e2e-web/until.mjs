// Waiting by polling for the state a journey expects, never by a fixed sleep.

export const LIVE_TIMEOUT_MS = 30_000;
const POLL_MS = 100;

/** Polls until `check` stops throwing; throws its last failure after the time-out. */
export async function until(check, timeout = LIVE_TIMEOUT_MS) {
  const end = Date.now() + timeout;
  for (;;) {
    try {
      return await check();
    } catch (failure) {
      if (Date.now() > end) throw failure;
      await new Promise((resolve) => setTimeout(resolve, POLL_MS));
    }
  }
}
