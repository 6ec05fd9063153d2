// The measurements that run inside the page, the same in Chromium and in the shell's web view.
// Each is a plain function of (argument, done): the drivers send its source text to the page.
// "Painted" is the first task after the animation frame that holds the change, which runs once
// that frame has been drawn.

/** Clicks the room-list row of `roomId` and answers the milliseconds until its timeline's first
 * rows are painted. */
export function roomClickToRows(roomId, done) {
  const row = document.querySelector(`.hv-room-list [role="option"][data-room-id="${roomId}"]`);
  const started = performance.now();
  const painted = () => requestAnimationFrame(() => setTimeout(() => done(performance.now() - started), 0));
  const check = () => {
    const timeline = document.querySelector(`.hv-timeline[data-room-id="${roomId}"]`);
    if (timeline?.querySelector('[data-event-id]')) painted();
    else requestAnimationFrame(check);
  };
  row.click();
  requestAnimationFrame(check);
}

/** Arms a watch for the row holding `text`: the time from the Enter key's event to that row
 * painted goes into window.echoFigure (a promise). Answers at once. */
export function armEchoWatch(text, done) {
  window.echoFigure = new Promise((resolve) => {
    let pressed = null;
    const onKey = (event) => {
      if (event.key === 'Enter' && pressed === null) pressed = event.timeStamp;
    };
    document.addEventListener('keydown', onKey, true);
    const shown = () => [...document.querySelectorAll('.hv-timeline .hv-row')].some((row) => row.textContent.includes(text));
    const observer = new MutationObserver(() => {
      if (pressed === null || !shown()) return;
      observer.disconnect();
      document.removeEventListener('keydown', onKey, true);
      requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - pressed), 0));
    });
    observer.observe(document.querySelector('.hv-timeline'), { childList: true, subtree: true, characterData: true });
  });
  done(true);
}

/** Answers the armed echo figure once it is there. */
export function echoFigure(_unused, done) {
  window.echoFigure.then(done);
}

/** Starts recording frame times (animation-frame deltas) and, where the engine reports them,
 * long tasks. */
export function startFrameRecording(_unused, done) {
  const figures = { frames: [], longest: null, running: true };
  window.frameFigures = figures;
  let last = performance.now();
  const tick = (now) => {
    figures.frames.push(now - last);
    last = now;
    if (figures.running) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  if (PerformanceObserver.supportedEntryTypes?.includes('longtask')) {
    figures.longest = 0;
    new PerformanceObserver((list) => {
      for (const task of list.getEntries()) figures.longest = Math.max(figures.longest, task.duration);
    }).observe({ type: 'longtask' });
  }
  done(true);
}

/** Scrolls the timeline to its top once; answers the rows in the page and whether the start of
 * the room shows. */
export function scrollToTop(_unused, done) {
  document.querySelector('.hv-timeline-scroller').scrollTop = 0;
  done({
    rows: document.querySelectorAll('.hv-timeline [data-event-id]').length,
    start: !!document.querySelector('.hv-history-start'),
  });
}

/** Stops the recording; answers p95 and longest frame time, and the longest task (null where
 * the engine reports no long tasks). */
export function stopFrameRecording(_unused, done) {
  const figures = window.frameFigures;
  figures.running = false;
  const frames = figures.frames.slice(1).sort((x, y) => x - y);
  done({
    frames: frames.length,
    p95: frames[Math.floor(frames.length * 0.95)] ?? 0,
    longestFrame: frames[frames.length - 1] ?? 0,
    longestTask: figures.longest,
  });
}
