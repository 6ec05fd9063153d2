import { useTranslation } from 'react-i18next';

import { Button } from '../kit/Button';
import { IconLogout } from '../kit/icons';
import { ProductMark } from '../kit/ProductMark';

export interface HomeModel {
  userId: string;
  signingOut: boolean;
  onSignOut(): void;
}

/** The signed-in start view. */
export function HomeView({ model }: { model: HomeModel }) {
  const { t } = useTranslation();
  return (
    <section className="hv-home">
      <ProductMark size={72} />
      <h1 className="hv-home-title">{t('timeline.welcomeTitle')}</h1>
      <p className="hv-home-user">{t('home.signedInAs', { userId: model.userId })}</p>
      <Button variant="secondary" onClick={model.onSignOut} loading={model.signingOut} keepLabelWhileLoading>
        <IconLogout size={16} aria-hidden="true" />
        <span>{t('auth.signOut')}</span>
      </Button>
    </section>
  );
}
