import { LoginFormView } from './LoginFormView';
import { useSignInServices } from './sign_in_services';
import { useLoginForm, type LoginFormProps } from './use_login_form';

export function LoginForm(props: LoginFormProps) {
  const services = useSignInServices();
  return <LoginFormView model={useLoginForm(props, services)} />;
}
