/** Renders the page's routes over test account modules and a stand-in core, for tests. */
import { QueryClientProvider } from '@tanstack/react-query';
import { render } from '@testing-library/react';
import { MemoryRouter, useLocation } from 'react-router';

import { AccountsProvider } from '../accounts';
import { makeTestAccounts, type CoreHandler } from '../accounts/test_accounts';
import { TestShell } from '../desktop/test_shell';
import { makeSignInServices, SignInServicesProvider, type SignInServices } from '../signin/sign_in_services';
import { AppRoot } from './AppRoot';
import { PageStoreProvider } from './PageStoreProvider';
import { makeQueryClient } from './query_client';

function LocationProbe() {
  const location = useLocation();
  return <output data-testid="location">{location.pathname + location.search}</output>;
}

export function renderApp(
  path: string,
  overrides: Record<string, CoreHandler> = {},
  serviceOverrides: Partial<SignInServices> = {},
) {
  const t = makeTestAccounts(overrides);
  const shell = new TestShell();
  const services = { ...makeSignInServices(t.accounts, t.proxies.HalvorClient, shell), ...serviceOverrides };
  const view = render(
    <QueryClientProvider client={makeQueryClient()}>
    <AccountsProvider value={t.accounts}>
      <SignInServicesProvider value={services}>
        <MemoryRouter initialEntries={[path]}>
          <PageStoreProvider>
            <AppRoot />
            <LocationProbe />
          </PageStoreProvider>
        </MemoryRouter>
      </SignInServicesProvider>
    </AccountsProvider>
    </QueryClientProvider>,
  );
  const location = () => view.getByTestId('location').textContent;
  return { ...t, view, location, shell };
}
