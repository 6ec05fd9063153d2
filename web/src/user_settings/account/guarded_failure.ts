import type { TFunction } from 'i18next';

import { errorText } from '../../feedback';
import { UnsupportedAuthMethod } from './reauthentication';

/** The text of a guarded operation's failure. */
export function guardedFailureText(failure: unknown, t: TFunction): string {
  return failure instanceof UnsupportedAuthMethod ? t('settings.account.authMethodUnsupported') : errorText(failure);
}
