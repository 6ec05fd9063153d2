/** Renders room-list views over a stand-in core, with the page's providers, for tests. */
import '../i18n/i18n';

import { QueryClientProvider } from '@tanstack/react-query';
import { render } from '@testing-library/react';
import { createStore, Provider } from 'jotai';
import type { ReactNode } from 'react';
import { MemoryRouter, useLocation } from 'react-router';
import { afterAll, beforeAll } from 'vitest';

import { AccountsProvider } from '../accounts';
import { currentSessionOf } from '../accounts/current_session';
import { entryFor, makeTestAccounts, type CoreHandler } from '../accounts/test_accounts';
import { ClientProvider } from '../app/client_context';
import { makeQueryClient } from '../app/query_client';
import { useRouteLayout } from '../app/use_route_layout';
import { ConfirmDialog, PromptDialog, ToastStack } from '../feedback';
import { ContextMenuHost } from '../kit/ContextMenu';
import { rawRoomsAtom, roomsLoadedAtom } from '../state/rooms';
import type { RoomSummary } from '../state/room_records';

function LocationProbe() {
  useRouteLayout();
  const location = useLocation();
  return <output data-testid="location">{location.pathname}</output>;
}

/** A signed-in client of alice over a core that answers with `overrides`. */
export async function signedInClient(overrides: Record<string, CoreHandler> = {}) {
  const t = makeTestAccounts(overrides);
  const client = await t.sessionStore.openSession(currentSessionOf(entryFor('alice')), () => {});
  return { ...t, client };
}

export async function renderWithClient(
  ui: ReactNode,
  { rooms = [], overrides = {}, path = '/' }: { rooms?: RoomSummary[]; overrides?: Record<string, CoreHandler>; path?: string } = {},
) {
  const t = await signedInClient(overrides);
  const store = createStore();
  store.set(rawRoomsAtom, rooms);
  store.set(roomsLoadedAtom, true);
  const queries = makeQueryClient();
  const view = render(
    <QueryClientProvider client={queries}>
      <AccountsProvider value={t.accounts}>
        <Provider store={store}>
          <ClientProvider value={t.client}>
            <MemoryRouter initialEntries={[path]}>
              {ui}
              <LocationProbe />
              <ContextMenuHost />
              <ConfirmDialog />
              <PromptDialog />
              <ToastStack />
            </MemoryRouter>
          </ClientProvider>
        </Provider>
      </AccountsProvider>
    </QueryClientProvider>,
  );
  const location = () => view.getByTestId('location').textContent;
  return { ...t, store, queries, view, location };
}

/** Gives every element a size for the tests of a file: the virtual lists draw what fits their
 * scroller, and jsdom lays nothing out. */
export function giveElementsSize(): void {
  const sizes = ['clientHeight', 'clientWidth', 'offsetHeight', 'offsetWidth'] as const;
  beforeAll(() => {
    for (const size of sizes) Object.defineProperty(HTMLElement.prototype, size, { configurable: true, get: () => 800 });
  });
  afterAll(() => {
    for (const size of sizes) delete (HTMLElement.prototype as unknown as Record<string, unknown>)[size];
  });
}
