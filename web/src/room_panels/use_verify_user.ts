/** "Verify user" in the profile popup: the emoji dialog takes over from the popup. */
import { useState } from 'react';
import { useTranslation } from 'react-i18next';

import { errorText, useToast } from '../feedback';
import { useVerificationStarts } from '../security/security_actions';

export function useVerifyUser(userId: string, closePopup: () => void) {
  const { t } = useTranslation();
  const toast = useToast();
  const starts = useVerificationStarts();
  const [starting, setStarting] = useState(false);
  const start = async () => {
    setStarting(true);
    try {
      await starts.verifyUser(userId);
      closePopup();
    } catch (failure) {
      toast.error(t('profile.verifyUserFailed', { error: errorText(failure) }));
    } finally {
      setStarting(false);
    }
  };
  return { starting, start: () => void start() };
}
