// The player page: one YouTube player, driven by the application that frames it. The frame is
// sandboxed with an origin of its own; this page answers only its parent, and only when the
// parent is the application at the origin this page was served from.
(function () {
  'use strict';

  var TAG = 'halvorsine-youtube';
  var PLAYER_SCRIPT = 'https://www.youtube.com/iframe_api';
  var PLAYER_HOST = 'https://www.youtube-nocookie.com';
  var STATUS_MS = 250;
  var VIDEO_ID = /^[A-Za-z0-9_-]{11}$/;
  // The test build's stand-in for YouTube's script is served on loopback; nothing else may take
  // the place of YouTube's own script.
  var LOOPBACK_SCRIPT = /^http:\/\/127\.0\.0\.1(:\d+)?\//;

  // The origin the application runs at; unreadable for a scheme the engine gives no origin,
  // where the parent window alone identifies the application.
  var appOrigin = location.origin && location.origin !== 'null' ? location.origin : null;

  var player = null;
  var ready = false;
  var creating = false;
  var queued = [];

  function post(message) {
    message.source = TAG;
    window.parent.postMessage(message, appOrigin || '*');
  }

  function playerScript() {
    var wanted = new URLSearchParams(location.search).get('api');
    return wanted && LOOPBACK_SCRIPT.test(wanted) ? wanted : PLAYER_SCRIPT;
  }

  function seconds(value) {
    return typeof value === 'number' && isFinite(value) && value >= 0 ? value : 0;
  }

  function tryRead(read, fallback) {
    try {
      var value = read();
      return typeof value === 'number' && isFinite(value) ? value : fallback;
    } catch (error) {
      return fallback;
    }
  }

  function postStatus() {
    if (!ready) return;
    var data = player.getVideoData ? player.getVideoData() : null;
    post({
      type: 'status',
      time: tryRead(function () { return player.getCurrentTime(); }, 0),
      state: tryRead(function () { return player.getPlayerState(); }, -1),
      duration: tryRead(function () { return player.getDuration(); }, 0),
      videoId: data && typeof data.video_id === 'string' ? data.video_id : '',
      rate: tryRead(function () { return player.getPlaybackRate(); }, 1),
      loaded: tryRead(function () { return player.getVideoLoadedFraction(); }, null),
    });
  }

  function run(command) {
    switch (command.type) {
      case 'play':
        player.playVideo();
        break;
      case 'pause':
        player.pauseVideo();
        break;
      case 'seek':
        player.seekTo(seconds(command.seconds), true);
        break;
      case 'load':
        if (VIDEO_ID.test(command.videoId)) player.loadVideoById({ videoId: command.videoId, startSeconds: seconds(command.seconds) });
        break;
      case 'cue':
        if (VIDEO_ID.test(command.videoId)) player.cueVideoById({ videoId: command.videoId, startSeconds: seconds(command.seconds) });
        break;
      case 'rate':
        if (typeof command.rate === 'number' && command.rate >= 0.25 && command.rate <= 2) player.setPlaybackRate(command.rate);
        break;
      default:
        return;
    }
    postStatus();
  }

  function createPlayer(init) {
    if (creating || !VIDEO_ID.test(init.videoId)) return;
    creating = true;
    window.onYouTubeIframeAPIReady = function () {
      player = new window.YT.Player('player', {
        host: PLAYER_HOST,
        videoId: init.videoId,
        width: '100%',
        height: '100%',
        playerVars: { autoplay: init.autoplay ? 1 : 0, start: Math.floor(seconds(init.start)), playsinline: 1, rel: 0 },
        events: {
          onReady: function () {
            ready = true;
            post({ type: 'ready' });
            var waiting = queued;
            queued = [];
            waiting.forEach(run);
            postStatus();
            setInterval(postStatus, STATUS_MS);
          },
          onStateChange: function (event) {
            postStatus();
            post({ type: 'state', state: event.data });
          },
          onPlaybackRateChange: function (event) {
            postStatus();
            post({ type: 'rate', rate: event.data });
          },
          onError: function (event) {
            post({ type: 'error', code: event.data });
          },
        },
      });
    };
    var script = document.createElement('script');
    script.src = playerScript();
    script.onerror = function () {
      post({ type: 'error', code: -1 });
    };
    document.head.appendChild(script);
  }

  window.addEventListener('message', function (event) {
    if (event.source !== window.parent || window.parent === window) return;
    if (appOrigin && event.origin !== appOrigin) return;
    var command = event.data;
    if (!command || typeof command !== 'object' || command.target !== TAG) return;
    if (command.type === 'init') createPlayer(command);
    else if (ready) run(command);
    else queued.push(command);
  });

  post({ type: 'loaded' });
})();
