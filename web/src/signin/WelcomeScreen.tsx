import { useAtomValue } from 'jotai';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate, useParams, useSearchParams } from 'react-router';

import { normaliseHomeserver, useAccounts, type CurrentSession } from '../accounts';
import { markInteractive } from '../app/page_marks';
import { useAppVersion } from '../desktop/use_app_version';
import { currentLanguage, setLanguage } from '../i18n/i18n';
import { shell } from '../shell';
import { ADD_ACCOUNT_CHOSEN } from './add_account_route';
import { AddAccountPrompt } from './AddAccountPrompt';
import { lastServer, rememberServer } from './last_server';
import { LoginForm } from './LoginForm';
import { RegisterForm } from './RegisterForm';
import { ResetPasswordForm } from './ResetPasswordForm';
import type { ServerChoice } from './server_choice';
import { useSignInServices } from './sign_in_services';
import { CUSTOM_SERVER, suggestedServers } from './suggested_servers';
import { useDiscovery } from './use_discovery';
import { WelcomeView } from './WelcomeView';

export type WelcomeForm = 'login' | 'register' | 'reset';

const SUGGESTIONS = suggestedServers();

function initialChoice(preset: string | undefined): { choice: string; address: string } {
  if (preset) return { choice: CUSTOM_SERVER, address: preset };
  const last = lastServer();
  if (last && SUGGESTIONS.includes(last)) return { choice: last, address: '' };
  if (last) return { choice: CUSTOM_SERVER, address: last };
  return { choice: SUGGESTIONS[0], address: '' };
}

/** The server choice shared by the three forms; switching forms keeps it. A server in the
 * address wins over the one last signed in to. A server named by the route came from outside
 * (a link, a deep link): it fills the field, but nothing is sent to it until the person acts on
 * the form (edits the server, chooses another, continues with it or signs in). */
function useServerChoice(preset: string | undefined): ServerChoice {
  const services = useSignInServices();
  const [initial] = useState(() => initialChoice(preset));
  const [choice, setChoice] = useState(initial.choice);
  const [customAddress, setCustomAddress] = useState(initial.address);
  const [held, setHeld] = useState(!!preset);
  const address = normaliseHomeserver(choice === CUSTOM_SERVER ? customAddress : choice);
  const discovery = useDiscovery(held ? '' : address, services);
  return {
    choice,
    customAddress,
    setChoice: (value) => (setHeld(false), setChoice(value)),
    setCustomAddress: (value) => (setHeld(false), setCustomAddress(value)),
    held,
    continueWithServer: () => setHeld(false),
    suggestions: SUGGESTIONS,
    address,
    resolvedUrl: discovery.capabilities?.resolvedBaseUrl ?? address,
    capabilities: discovery.capabilities,
    loading: discovery.loading,
    retry: discovery.retry,
  };
}

/** The signed-in user when the route adds an account over the session without the person having
 * chosen to (an address from outside, a deep link or a link, saying `add=1`); else null. */
function useUnchosenAdding(): string | null {
  const active = useAtomValue(useAccounts().atoms.activeAccountId);
  const [query] = useSearchParams();
  const state = useLocation().state as { addAccount?: unknown } | null;
  return active && query.get('add') === '1' && state?.addAccount !== true ? active : null;
}

/** `/welcome/:homeserver?`: sign in, create an account or reset a password. */
export function WelcomeScreen() {
  useTranslation();
  const { homeserver } = useParams();
  const { sessionStore } = useAccounts();
  const navigate = useNavigate();
  const [form, setForm] = useState<WelcomeForm>('login');
  const server = useServerChoice(homeserver);
  const version = useAppVersion(shell);
  const location = useLocation();
  const unchosenAdding = useUnchosenAdding();
  useEffect(markInteractive, []);

  const onSignedIn = (value: CurrentSession) => {
    rememberServer(server.choice === CUSTOM_SERVER ? server.address : server.choice);
    sessionStore.setCurrentSession(value);
    navigate('/', { replace: true });
  };

  if (unchosenAdding) {
    return (
      <WelcomeView model={{ version, language: currentLanguage(), setLanguage }}>
        <AddAccountPrompt
          server={homeserver ? server.address : null}
          user={unchosenAdding}
          onContinue={() => navigate(location.pathname + location.search, { replace: true, state: ADD_ACCOUNT_CHOSEN })}
          onCancel={() => navigate('/', { replace: true })}
        />
      </WelcomeView>
    );
  }

  return (
    <WelcomeView model={{ version, language: currentLanguage(), setLanguage }}>
      {form === 'login' && (
        <LoginForm
          server={server}
          onSignedIn={onSignedIn}
          onShowRegister={() => setForm('register')}
          onShowReset={() => setForm('reset')}
        />
      )}
      {form === 'register' && (
        <RegisterForm server={server} onSignedIn={onSignedIn} onShowLogin={() => setForm('login')} />
      )}
      {form === 'reset' && <ResetPasswordForm server={server} onShowLogin={() => setForm('login')} />}
    </WelcomeView>
  );
}
