// Reading the shell's start-up trace (HALVORSINE_STARTUP_TRACE), shared by the benchmarks here.

const TRACE_LINE = /^halvorsine startup: \+([\d.]+) @(\d+) (.+)$/;

/** The page's mark of the first frame with rows of the room list, as the trace names it. */
export const ROWS_PAINTED = 'page room-list-rows-painted';

/** The steps of a launch from the shell's start-up trace: each step's first time, in ms since
 * the process started and as wall-clock ms. */
export function traceSteps(text) {
  const steps = new Map();
  for (const line of text.split('\n')) {
    const match = TRACE_LINE.exec(line.trim());
    if (match && !steps.has(match[3])) steps.set(match[3], { sinceStart: Number(match[1]), wall: Number(match[2]) });
  }
  return steps;
}
