/** A lazily loaded component whose chunk can be fetched ahead of its first use. Once the chunk is
 * in, the component renders straight away. A plain lazy component suspends at its first render
 * even when its chunk is already loaded, and React then holds the content back for a while after
 * showing the fallback: the room view would appear in steps, each one late. */
import { createElement, lazy, useState, type ComponentType } from 'react';

export interface PreloadedLazy<P extends object> {
  Component: ComponentType<P>;
  /** Fetches the chunk (once; a failed fetch is tried again at the next call). */
  preload(): Promise<ComponentType<P>>;
}

export function preloadedLazy<P extends object>(load: () => Promise<ComponentType<P>>): PreloadedLazy<P> {
  let loaded: ComponentType<P> | null = null;
  let loading: Promise<ComponentType<P>> | null = null;
  const preload = () => {
    if (!loading) {
      const attempt = load().then((component) => (loaded = component));
      attempt.catch(() => {
        if (loading === attempt) loading = null;
      });
      loading = attempt;
    }
    return loading;
  };
  const Lazy = lazy(() => preload().then((component) => ({ default: component })));
  function Component(props: P) {
    // One choice per mount: switching from the lazy form to the loaded one would mount it anew.
    const [Chosen] = useState<ComponentType<P>>(() => loaded ?? Lazy);
    return createElement(Chosen, props);
  }
  return { Component, preload };
}
