/** The notice of a verification request that another session or user sent: accept starts the
 * emoji comparison, decline cancels the request. */
import { atom, useAtom } from 'jotai';
import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';

import { Button } from '../kit/Button';
import { IconShieldCheck } from '../kit/icons';
import type { Flow, VerificationStatus } from './emoji_runner';
import { useRunEmojiVerification } from './security_actions';

export interface BannerState {
  visible: boolean;
  request: Flow | null;
  isSelf: boolean;
  otherUserId: string;
}

export const HIDDEN_BANNER: BannerState = { visible: false, request: null, isSelf: false, otherUserId: '' };

export const verificationBannerAtom = atom<BannerState>(HIDDEN_BANNER);

export interface VerificationBannerViewProps {
  isSelf: boolean;
  otherUserId: string;
  onAccept(): void;
  onDecline(): void;
}

export function VerificationBannerView({ isSelf, otherUserId, onAccept, onDecline }: VerificationBannerViewProps) {
  const { t } = useTranslation();
  return (
    <div className="hv-verify-banner" role="alertdialog" aria-labelledby="hv-verify-banner-title" data-testid="verification-banner">
      <IconShieldCheck size={22} className="hv-verify-banner-icon" aria-hidden="true" />
      <div className="hv-verify-banner-text">
        <strong id="hv-verify-banner-title">{t('banner.incomingVerification')}</strong>
        <span>
          {isSelf
            ? t('verification.newSignInDetected', { otherUser: otherUserId })
            : t('verification.verificationRequestFrom', { otherUser: otherUserId })}
        </span>
        <div className="hv-verify-banner-actions">
          <Button size="sm" variant="secondary" onClick={onDecline}>
            {t('invite.decline')}
          </Button>
          <Button size="sm" onClick={onAccept}>
            {t('invite.accept')}
          </Button>
        </div>
      </div>
    </div>
  );
}

export function VerificationBanner() {
  const [banner, setBanner] = useAtom(verificationBannerAtom);
  const runEmojiVerification = useRunEmojiVerification();
  const request = banner.visible ? banner.request : null;

  // The request may be answered elsewhere (another session of the account, or the sender
  // gave up): the banner leaves as soon as the request is no longer waiting.
  useEffect(() => {
    if (!request) return;
    const watch = request.watch((status: VerificationStatus) => {
      if (status.state === 'incoming' || status.state === 'requested') return;
      setBanner((current) => (current.request === request ? HIDDEN_BANNER : current));
    });
    return () => watch.cancel();
  }, [request, setBanner]);

  if (!request) return null;
  return (
    <VerificationBannerView
      isSelf={banner.isSelf}
      otherUserId={banner.otherUserId}
      onDecline={() => {
        request.cancel().catch(() => {});
        setBanner(HIDDEN_BANNER);
      }}
      onAccept={() => {
        setBanner(HIDDEN_BANNER);
        request.accept().catch(() => {});
        runEmojiVerification(request, { startsComparison: false });
      }}
    />
  );
}
