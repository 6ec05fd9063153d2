// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { openPlayerBridge, PLAYER_TAG, type PlayerBridge } from './player_bridge';

const VIDEO = 'dQw4w9WgXcQ';

describe('openPlayerBridge', () => {
  let bridge: PlayerBridge;
  let stranger: HTMLIFrameElement;
  const events = { onReady: vi.fn(), onStateChange: vi.fn(), onRateChange: vi.fn(), onError: vi.fn() };
  const from = (source: Window | null, data: unknown, origin = 'null') =>
    window.dispatchEvent(new MessageEvent('message', { data, origin, source }));

  beforeEach(() => {
    vi.useFakeTimers();
    for (const spy of Object.values(events)) spy.mockReset();
    bridge = openPlayerBridge(document.body, { videoId: VIDEO, autoplay: true, start: 12, ...events });
    stranger = document.createElement('iframe');
    document.body.appendChild(stranger);
  });
  afterEach(() => {
    bridge.destroy();
    stranger.remove();
    vi.useRealTimers();
  });

  it('frames the player page sandboxed, without the application origin', () => {
    expect(bridge.frame.getAttribute('sandbox')).toBe('allow-scripts allow-presentation allow-popups allow-popups-to-escape-sandbox');
    expect(bridge.frame.getAttribute('src')).toBe('/youtube-player.html');
    expect(bridge.frame.style.visibility).toBe('hidden');
  });

  it.each([
    ['another window', () => stranger.contentWindow, 'null', PLAYER_TAG],
    ['the application itself', () => window, 'null', PLAYER_TAG],
    ['the frame at a real origin (not the sandbox)', () => bridge.frame.contentWindow, 'https://example.com', PLAYER_TAG],
    ['the frame without the tag', () => bridge.frame.contentWindow, 'null', 'someone-else'],
  ])('ignores a message from %s', (_name, source, origin, tag) => {
    from(source(), { type: 'ready', source: tag }, origin);
    from(source(), { type: 'state', state: 1, source: tag }, origin);
    expect(events.onReady).not.toHaveBeenCalled();
    expect(events.onStateChange).not.toHaveBeenCalled();
  });

  it('answers the player page once loaded, and follows its reports', () => {
    const post = vi.spyOn(bridge.frame.contentWindow!, 'postMessage');
    const frame = bridge.frame.contentWindow;
    from(frame, { type: 'loaded', source: PLAYER_TAG });
    expect(bridge.frame.style.visibility).toBe('');
    expect(post).toHaveBeenCalledWith({ type: 'init', videoId: VIDEO, autoplay: true, start: 12, target: PLAYER_TAG }, '*');

    expect(bridge.getCurrentTime()).toBe(12);
    expect(bridge.supportsRate()).toBe(false);
    from(frame, { type: 'status', time: 40.5, state: 1, duration: 300, videoId: VIDEO, rate: 1, loaded: null, source: PLAYER_TAG });
    expect([bridge.getCurrentTime(), bridge.getPlayerState(), bridge.getDuration(), bridge.getLoadedFraction()]).toEqual([40.5, 1, 300, null]);
    expect(bridge.supportsRate()).toBe(true);
    from(frame, { type: 'status', time: 'soon', source: PLAYER_TAG });
    expect(bridge.getCurrentTime()).toBe(40.5);

    from(frame, { type: 'ready', source: PLAYER_TAG });
    from(frame, { type: 'state', state: 2, source: PLAYER_TAG });
    from(frame, { type: 'error', code: 150, source: PLAYER_TAG });
    expect(events.onReady).toHaveBeenCalledOnce();
    expect(events.onStateChange).toHaveBeenCalledWith(2);
    expect(events.onError).toHaveBeenCalledWith('video');
    from(frame, { type: 'error', code: -1, source: PLAYER_TAG });
    expect(events.onError).toHaveBeenLastCalledWith('bridge');

    bridge.seekTo(90);
    expect(bridge.getCurrentTime()).toBe(90);
    expect(post).toHaveBeenLastCalledWith({ type: 'seek', seconds: 90, target: PLAYER_TAG }, '*');
  });

  it('reports the bridge as broken when the player page does not load within 10 seconds', () => {
    vi.advanceTimersByTime(9_999);
    expect(events.onError).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(events.onError).toHaveBeenCalledWith('bridge');
  });
});
