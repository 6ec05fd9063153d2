// @vitest-environment jsdom
import { act, render, screen } from '@testing-library/react';
import { Suspense, useState } from 'react';
import { describe, expect, it, vi } from 'vitest';

import { preloadedLazy } from './preloaded_lazy';

function Shown({ text }: { text: string }) {
  // A number fixed at mount: a second mount shows another one.
  const [mount] = useState(() => Math.random());
  return <p data-mount={mount}>{text}</p>;
}

const inSuspense = (node: React.ReactNode) => <Suspense fallback={<p>loading</p>}>{node}</Suspense>;

describe('a lazy component fetched ahead', () => {
  it('draws in its first commit once its chunk is in, with no fallback', async () => {
    const lazyShown = preloadedLazy(async () => Shown);
    await lazyShown.preload();
    render(inSuspense(<lazyShown.Component text="ready" />));
    expect(screen.getByText('ready')).toBeTruthy();
    expect(screen.queryByText('loading')).toBeNull();
  });

  it('mounted before its chunk came, stays the same mount when drawn again after', async () => {
    let arrive: (component: typeof Shown) => void = () => {};
    const lazyShown = preloadedLazy(() => new Promise<typeof Shown>((resolve) => (arrive = resolve)));
    const view = render(inSuspense(<lazyShown.Component text="first" />));
    expect(screen.getByText('loading')).toBeTruthy();
    await act(async () => arrive(Shown));
    const mount = (await screen.findByText('first')).dataset.mount;
    view.rerender(inSuspense(<lazyShown.Component text="second" />));
    expect(screen.getByText('second').dataset.mount).toBe(mount);
  });

  it('fetches once, and again after a failed fetch', async () => {
    const load = vi.fn().mockRejectedValueOnce(new Error('offline')).mockResolvedValue(Shown);
    const lazyShown = preloadedLazy(load);
    await expect(lazyShown.preload()).rejects.toThrow('offline');
    await expect(lazyShown.preload()).resolves.toBe(Shown);
    await lazyShown.preload();
    expect(load).toHaveBeenCalledTimes(2);
  });
});
