// @vitest-environment jsdom
import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { entryFor, type TestAccounts } from '../accounts/test_accounts';
import { forgetLoadedValues } from '../settings/local_value';
import { PENDING_LINK_KEY } from './pending_link';
import { renderApp } from './test_app';

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  vi.restoreAllMocks();
  sessionStorage.clear();
  localStorage.clear();
  forgetLoadedValues();
});

/** Renders the page with alice stored and active, as after an earlier sign-in. */
async function renderSignedIn(path: string, overrides: Parameters<typeof renderApp>[1] = {}) {
  const app = renderApp(path, overrides);
  await act(async () => {
    await app.registry.put(entryFor('alice'));
    app.activeAccount.set('@alice:hs.test');
  });
  return app;
}

async function reachReady(app: TestAccounts) {
  await screen.findByText('@alice:hs.test');
  await act(async () => app.emit('HalvorClient.watchLoadState', 'synced'));
  await waitFor(() => expect(document.querySelector('.hv-loading-view')).toBeNull());
}

describe('top-level routes', () => {
  // The room's pane is a chunk of its own; transforming it the first time can take long on a
  // busy machine, so it is loaded before the tests rather than inside one's wait.
  beforeAll(() => import('./RoomPane'), 120_000);

  it('sends a page without an account to the welcome screen', async () => {
    const app = renderApp('/');
    await screen.findByText('Welcome to Halvorsine');
    expect(app.location()).toBe('/welcome');
  });

  it('keeps a permalink for after sign-in', async () => {
    const app = renderApp('/to#/#room:hs.test');
    await screen.findByText('Welcome to Halvorsine');
    expect(JSON.parse(sessionStorage.getItem(PENDING_LINK_KEY)!)).toBe('#/#room:hs.test');
    expect(app.location()).toBe('/welcome');
  });

  it('sends a signed-in page from the welcome screen home, unless an account is being added', async () => {
    const app = await renderSignedIn('/welcome');
    await screen.findByText('@alice:hs.test');
    expect(app.location()).toBe('/');
    app.view.unmount();

    const adding = await renderSignedIn('/welcome?add=1');
    await waitFor(() => expect(adding.location()).toBe('/welcome?add=1'));
    expect(screen.getAllByText('Welcome to Halvorsine')).toHaveLength(1);
  });

  it('asks before a link from outside opens the add-account form over the session', async () => {
    const cancelled = await renderSignedIn('/welcome/elsewhere.test?add=1');
    await screen.findByText('A link asks to add an account on https://elsewhere.test. You stay signed in as @alice:hs.test.');
    expect(screen.queryByLabelText('Username')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(cancelled.location()).toBe('/'));
    cancelled.view.unmount();

    const added = await renderSignedIn('/welcome/elsewhere.test?add=1');
    fireEvent.click(await screen.findByRole('button', { name: 'Add account' }));
    await screen.findByLabelText('Username');
    expect(added.location()).toBe('/welcome/elsewhere.test?add=1');
    // Still nothing asked of the server the link named: the person has not acted on the form.
    expect(screen.getByRole('note').textContent).toContain('https://elsewhere.test');
    expect(added.core.callsTo('HalvorClient.discover')).toHaveLength(0);
  });

  it('restores the stored account, and sends unknown signed-in paths home', async () => {
    const app = await renderSignedIn('/nowhere/at/all');
    await reachReady(app);
    expect(app.location()).toBe('/');
    expect(app.core.callsTo('HalvorClient.restore')[0].args[0]).toEqual(entryFor('alice').session);
    expect(app.core.callsTo('HalvorClient.startSync')).toHaveLength(1);
  });

  it('shows a room address inside the signed-in layout', async () => {
    await renderSignedIn('/r/!room%3Ahs.test');
    // The conversation loads as its own chunk, which takes a while on a busy machine: the wait
    // is the suite's own, made for that.
    expect(await screen.findByText('!room:hs.test')).toBeTruthy();
  });
});

describe('the session gate', () => {
  it('shows a failed restore with retry and sign-out', async () => {
    let failures = 1;
    const app = await renderSignedIn('/', {
      'HalvorClient.restore': (call) => {
        if (failures-- > 0) throw '{"code":"sdk","message":"the store is locked"}';
        const session = call.args[0] as { userId: string };
        return { $handle: 7, $class: 'HalvorClient', props: { userId: session.userId, session } };
      },
    });
    await screen.findByText("Couldn't load your session");
    expect(screen.getByText('the store is locked')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    await screen.findByText('@alice:hs.test');
    expect(app.core.callsTo('HalvorClient.restore')).toHaveLength(2);
  });

  it('signs the failed account out from the error screen', async () => {
    const app = await renderSignedIn('/', {
      'HalvorClient.startSync': () => {
        throw '{"code":"sdk","message":"not implemented: startSync"}';
      },
    });
    await screen.findByText("This isn't available in this version yet.");
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    await waitFor(() => expect(app.page.navigate).toHaveBeenCalledWith('/'));
    expect(app.core.callsTo('HalvorClient.logoutSession')[0].args).toEqual([entryFor('alice').session]);
    expect(await app.registry.load()).toEqual({ active: null, accounts: {} });
    expect(app.deleteStore).toHaveBeenCalledWith('halvorsine-alice');
  });

  it('signs out when the server ends the session', async () => {
    const app = await renderSignedIn('/');
    await reachReady(app);
    await act(async () => app.emit('HalvorClient.watchSession', { type: 'invalid', softLogout: true }));
    await waitFor(() => expect(app.page.navigate).toHaveBeenCalledWith('/'));
    expect(app.core.callsTo('HalvorClient.logout')).toHaveLength(1);
    expect(app.registry.activeUserId()).toBeNull();
  });

  it('applies the synced look from the cached settings before the first sync', async () => {
    await renderSignedIn('/', {
      'HalvorClient.cachedAccountData': () => ({ theme: 'Parrot', chatFontSize: 49, markdown: false }),
    });
    await screen.findByText('@alice:hs.test');
    await waitFor(() => expect(document.documentElement.classList.contains('theme-parrot')).toBe(true));
    expect(JSON.parse(localStorage.getItem('hv_preferences')!)).toMatchObject({ markdown: false, chatFontSize: 15 });
  });
});

describe('the user panel', () => {
  it('opens the user settings, whose account switcher signs the account out', async () => {
    const app = await renderSignedIn('/');
    await reachReady(app);
    fireEvent.click(screen.getByRole('button', { name: 'User Settings' }));
    fireEvent.click(await screen.findByRole('button', { name: /Switch accounts/ }));
    fireEvent.click(await screen.findByRole('menuitem', { name: 'Log out of alice' }));
    await waitFor(() => expect(app.page.navigate).toHaveBeenCalledWith('/'));
    expect(app.core.callsTo('HalvorClient.logout')).toHaveLength(1);
    expect(app.deleteStore).toHaveBeenCalledWith('halvorsine-alice');
  });
});
