// @vitest-environment jsdom
import { act, render, screen } from '@testing-library/react';
import { createStore, Provider } from 'jotai';
import { afterEach, describe, expect, it } from 'vitest';
import { MemoryRouter, useLocation } from 'react-router';

import '../i18n/i18n';
import { ClientProvider } from '../app/client_context';
import type { HalvorClient } from '../rpc';
import { LinkHandler } from './LinkHandler';

function LocationProbe() {
  const location = useLocation();
  return <output data-testid="location">{location.pathname}</output>;
}

/** A client whose only joined space is "!space:s.org"; every watch answers at once. */
function fakeClient(): HalvorClient {
  const subscription = { cancel() {}, free() {} };
  const watch = (value: unknown) => (...args: unknown[]) => {
    const callback = args[args.length - 1] as (event: unknown) => void;
    queueMicrotask(() => callback(value));
    return subscription;
  };
  const spaces = [{ op: 'reset', values: [{ id: '!space:s.org', name: 'Space', memberCount: 1 }] }];
  return {
    userId: () => '@me:s.org',
    watchRooms: watch([{ op: 'reset', values: [] }]),
    watchSpaces: watch(spaces),
    watchAllSpaces: watch(spaces),
    watchLoadState: watch('loading'),
    spaceGraph: async () => [],
  } as unknown as HalvorClient;
}

function anchor(href: string): HTMLAnchorElement {
  const element = document.createElement('a');
  element.href = href;
  element.textContent = href;
  document.body.append(element);
  return element;
}

/** Clicks like a person; answers whether the page kept the browser from following. */
function click(element: Element, init: MouseEventInit = {}): boolean {
  const event = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...init });
  act(() => void element.dispatchEvent(event));
  return event.defaultPrevented;
}

afterEach(() => {
  document.body.innerHTML = '';
});

describe('clicks on links', () => {
  async function mount() {
    const client = fakeClient();
    render(
      <Provider store={createStore()}>
        <ClientProvider value={client}>
          <MemoryRouter initialEntries={['/']}>
            <LinkHandler client={client} />
            <LocationProbe />
          </MemoryRouter>
        </ClientProvider>
      </Provider>,
    );
    // Let the watches deliver the joined space.
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    return () => screen.getByTestId('location').textContent;
  }

  it('opens a permalink inside the page before the desktop bridge sees it', async () => {
    const location = await mount();
    let bridgeSawIt = false;
    const bridge = (event: Event) => {
      if (!event.defaultPrevented) bridgeSawIt = true;
    };
    document.addEventListener('click', bridge);
    expect(click(anchor('https://matrix.to/#/!space:s.org'))).toBe(true);
    document.removeEventListener('click', bridge);
    expect(bridgeSawIt).toBe(false);
    await act(async () => {});
    expect(location()).toBe('/space/!space%3As.org');
  });

  it('never follows other schemes, and leaves web links and modified clicks alone', async () => {
    const location = await mount();
    expect(click(anchor('javascript:alert(1)'))).toBe(true);
    expect(click(anchor('data:text/html,<script>alert(1)</script>'))).toBe(true);
    expect(click(anchor('https://example.org/page'))).toBe(false);
    expect(click(anchor('https://matrix.to/#/!space:s.org'), { ctrlKey: true })).toBe(false);
    await act(async () => {});
    expect(location()).toBe('/');
  });
});
