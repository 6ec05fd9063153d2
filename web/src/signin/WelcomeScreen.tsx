import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate, useParams } from 'react-router';

import { normaliseHomeserver, useAccounts, type CurrentSession } from '../accounts';
import { markInteractive } from '../app/page_marks';
import { useAppVersion } from '../desktop/use_app_version';
import { currentLanguage, setLanguage } from '../i18n/i18n';
import { shell } from '../shell';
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
 * address wins over the one last signed in to. */
function useServerChoice(preset: string | undefined): ServerChoice {
  const services = useSignInServices();
  const [initial] = useState(() => initialChoice(preset));
  const [choice, setChoice] = useState(initial.choice);
  const [customAddress, setCustomAddress] = useState(initial.address);
  const address = normaliseHomeserver(choice === CUSTOM_SERVER ? customAddress : choice);
  const discovery = useDiscovery(address, services);
  return {
    choice,
    customAddress,
    setChoice,
    setCustomAddress,
    suggestions: SUGGESTIONS,
    address,
    resolvedUrl: discovery.capabilities?.resolvedBaseUrl ?? address,
    capabilities: discovery.capabilities,
    loading: discovery.loading,
    retry: discovery.retry,
  };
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
  useEffect(markInteractive, []);

  const onSignedIn = (value: CurrentSession) => {
    rememberServer(server.choice === CUSTOM_SERVER ? server.address : server.choice);
    sessionStore.setCurrentSession(value);
    navigate('/', { replace: true });
  };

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
