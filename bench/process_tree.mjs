// Helpers the benchmarks of the real shell share: waiting for a state by polling, and the
// process tree a process heads (the shell with its web and network processes).
import fs from 'node:fs';

export const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Calls `check` every 250 ms until it answers true; throws once `timeoutMs` have passed. */
export async function poll(check, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    if (await check()) return;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await pause(250);
  }
}

/** The process and all its descendants. */
export function processTree(pid) {
  const children = [];
  try {
    for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
      try {
        children.push(...fs.readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number));
      } catch { /* the thread ended */ }
    }
  } catch { /* the process ended */ }
  return [pid, ...children.flatMap(processTree)];
}
