import { RegisterFormView } from './RegisterFormView';
import { useSignInServices } from './sign_in_services';
import { useRegisterForm, type RegisterFormProps } from './use_register_form';

export function RegisterForm(props: RegisterFormProps) {
  const services = useSignInServices();
  return <RegisterFormView model={useRegisterForm(props, services)} />;
}
