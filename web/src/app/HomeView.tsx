import { useTranslation } from 'react-i18next';

import { Button } from '../kit/Button';
import { IconMessageCircle, IconPlus } from '../kit/icons';
import { ProductMark } from '../kit/ProductMark';

export interface HomeModel {
  /** Absent while the dialog it opens is not part of the page. */
  onStartDm?: () => void;
  onCreateOrJoinSpace?: () => void;
}

/** The signed-in start view. */
export function HomeView({ model }: { model: HomeModel }) {
  const { t } = useTranslation();
  return (
    <section className="hv-home">
      <ProductMark size={72} />
      <h1 className="hv-home-title">{t('timeline.welcomeTitle')}</h1>
      <p className="hv-home-body">{t('timeline.welcomeBody')}</p>
      <div className="hv-home-actions">
        <Button variant="primary" onClick={model.onStartDm} disabled={!model.onStartDm}>
          <IconMessageCircle size={16} aria-hidden="true" />
          <span>{t('timeline.startDm')}</span>
        </Button>
        <Button variant="secondary" onClick={model.onCreateOrJoinSpace} disabled={!model.onCreateOrJoinSpace}>
          <IconPlus size={16} aria-hidden="true" />
          <span>{t('room.space.chooseCreateJoin')}</span>
        </Button>
      </div>
    </section>
  );
}
