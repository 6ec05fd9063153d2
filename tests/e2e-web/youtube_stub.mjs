// A loopback stand-in for YouTube's player script, so the watch-together journey never reaches
// YouTube: it defines the few player calls the player page uses (create, play, pause, seek, load,
// cue, rate, current time, state events) over a clock of its own, draws the video's id and time,
// and lets a test act as the user in the player through `window.stubPlayer`.
import http from 'node:http';

const STUB_SCRIPT = `(function () {
  'use strict';
  var State = { UNSTARTED: -1, ENDED: 0, PLAYING: 1, PAUSED: 2, BUFFERING: 3, CUED: 5 };
  var DURATION = 600;

  function Player(elementId, options) {
    var self = this;
    var events = options.events || {};
    var vars = options.playerVars || {};
    var videoId = options.videoId;
    var state = State.UNSTARTED;
    var base = Math.max(0, vars.start || 0);
    var since = null;
    var rate = 1;
    var element = document.getElementById(elementId);
    var screen = document.createElement('div');
    var title = document.createElement('div');
    var clock = document.createElement('div');
    Object.assign(screen.style, {
      width: '100%',
      height: '100%',
      display: 'flex',
      flexDirection: 'column',
      alignItems: 'center',
      justifyContent: 'center',
      gap: '8px',
      background: 'linear-gradient(135deg, #3a1c71, #d76d77 60%, #ffaf7b)',
      color: '#fff',
      fontFamily: 'sans-serif',
    });
    title.style.fontSize = '20px';
    Object.assign(clock.style, { fontSize: '32px', fontWeight: '700' });
    screen.appendChild(title);
    screen.appendChild(clock);
    element.appendChild(screen);

    function time() {
      return since === null ? base : Math.min(DURATION, base + ((performance.now() - since) / 1000) * rate);
    }
    function draw() {
      var seconds = Math.floor(time());
      var names = { '-1': 'unstarted', 0: 'ended', 1: 'playing', 2: 'paused', 3: 'buffering', 5: 'cued' };
      title.textContent = 'Stub video ' + videoId + ' (' + names[state] + ')';
      clock.textContent = Math.floor(seconds / 60) + ':' + String(seconds % 60).padStart(2, '0');
    }
    function setState(next) {
      state = next;
      draw();
      if (events.onStateChange) events.onStateChange({ data: next, target: self });
    }
    function play() {
      if (state === State.PLAYING) return;
      since = performance.now();
      setState(State.PLAYING);
    }
    function pause() {
      base = time();
      since = null;
      setState(State.PAUSED);
    }
    function seek(seconds) {
      base = Math.max(0, Math.min(DURATION, seconds));
      if (since !== null) since = performance.now();
      draw();
    }
    function start(video, cue) {
      videoId = video.videoId;
      base = Math.max(0, video.startSeconds || 0);
      since = null;
      if (cue) setState(State.CUED);
      else play();
    }

    this.playVideo = play;
    this.pauseVideo = pause;
    this.seekTo = seek;
    this.loadVideoById = function (video) { start(video, false); };
    this.cueVideoById = function (video) { start(video, true); };
    this.getCurrentTime = time;
    this.getPlayerState = function () { return state; };
    this.getDuration = function () { return DURATION; };
    this.getVideoData = function () { return { video_id: videoId }; };
    this.getPlaybackRate = function () { return rate; };
    this.getVideoLoadedFraction = function () { return 1; };
    this.setPlaybackRate = function (next) {
      base = time();
      if (since !== null) since = performance.now();
      rate = next;
      if (events.onPlaybackRateChange) events.onPlaybackRateChange({ data: next, target: self });
    };

    // What a person would do in YouTube's own controls.
    window.stubPlayer = {
      pause: pause,
      play: play,
      seek: seek,
      state: function () { return state; },
      time: time,
      rate: function () { return rate; },
      videoId: function () { return videoId; },
    };
    setInterval(draw, 200);
    setTimeout(function () {
      draw();
      if (events.onReady) events.onReady({ target: self });
      if (vars.autoplay) play();
    }, 50);
  }

  window.YT = { Player: Player, PlayerState: State };
  setTimeout(function () {
    if (window.onYouTubeIframeAPIReady) window.onYouTubeIframeAPIReady();
  }, 0);
})();
`;

/** Serves the stand-in on 127.0.0.1; answers { url, stop }. */
export async function startYouTubeStub() {
  const server = http.createServer((request, response) => {
    if (request.url !== '/iframe_api') {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'text/javascript; charset=utf-8', 'Cache-Control': 'no-store' });
    response.end(STUB_SCRIPT);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/iframe_api`,
    stop: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(resolve);
      }),
  };
}
