import { ResetPasswordFormView } from './ResetPasswordFormView';
import { useSignInServices } from './sign_in_services';
import { useResetForm, type ResetFormProps } from './use_reset_form';

export function ResetPasswordForm(props: ResetFormProps) {
  const services = useSignInServices();
  return <ResetPasswordFormView model={useResetForm(props, services)} />;
}
