// @vitest-environment jsdom
import { render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { ClientProvider } from '../app/client_context';
import '../i18n/i18n';
import type { HalvorClient } from '../rpc';
import { forgetLoadedValues } from '../settings/local_value';
import { WidgetFrame } from './WidgetFrame';
import { rememberWidgetConsent } from './widget_open';

const SITE = 'https://pad.example';
const widget = { id: 'w1', kind: 'm.custom', name: 'Pad', url: `${SITE}/?u=$matrix_user_id` };

function ask(source: MessageEventSource | null, origin: string, requestId: string) {
  const data = { api: 'fromWidget', widgetId: widget.id, requestId, action: 'supported_api_versions', data: {} };
  window.dispatchEvent(new MessageEvent('message', { data, origin, source }));
}

function renderFrame(filled: string) {
  const client = { widgetUrl: vi.fn(() => Promise.resolve(filled)) } as unknown as HalvorClient;
  render(
    <ClientProvider value={client}>
      <WidgetFrame roomId="!r:hs" widget={widget} userId="@me:hs" onClose={vi.fn()} />
    </ClientProvider>,
  );
}

describe('an opened widget', () => {
  afterEach(() => {
    vi.restoreAllMocks();
    localStorage.clear();
    forgetLoadedValues();
  });

  it('loads nothing before the person agreed', () => {
    renderFrame(`${SITE}/?u=%40me%3Ahs`);
    expect(screen.getByRole('button', { name: 'Open widget' })).toBeTruthy();
    expect(document.querySelector('iframe')).toBeNull();
  });

  it('answers only its own frame from its own site', async () => {
    rememberWidgetConsent('@me:hs', '!r:hs', widget.id, SITE);
    renderFrame(`${SITE}/?u=%40me%3Ahs`);
    const frame = await vi.waitFor(() => {
      const found = document.querySelector('iframe');
      if (!found) throw new Error('no frame yet');
      return found;
    });
    expect(frame.getAttribute('src')).toBe(`${SITE}/?u=%40me%3Ahs`);
    const own = frame.contentWindow!;
    // The widget API's transport logs each message it sends.
    vi.spyOn(console, 'log').mockImplementation(() => undefined);
    const replies = vi.spyOn(own, 'postMessage').mockImplementation(() => undefined);
    // The widget API loads lazily: ask until it answers.
    let asked = 0;
    await vi.waitFor(() => {
      ask(own, SITE, `ok-${asked++}`);
      expect(replies).toHaveBeenCalled();
    });
    expect(replies.mock.calls[0][1]).toBe(SITE);
    const answered = replies.mock.calls.length;

    ask(own, 'https://evil.example', 'wrong-site');
    ask(window, SITE, 'wrong-frame');
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(replies.mock.calls.length).toBe(answered);
  });

  it('refuses a template that moves the widget to another site', async () => {
    rememberWidgetConsent('@me:hs', '!r:hs', widget.id, SITE);
    renderFrame('https://elsewhere.example/');
    await screen.findByText('This widget is not a web page of another site, so it cannot be opened.');
    expect(document.querySelector('iframe')).toBeNull();
  });
});
