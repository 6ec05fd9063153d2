import { useState } from 'react';
import { useTranslation } from 'react-i18next';

import { openExternal } from '../../desktop/external_link';
import { useAppVersion } from '../../desktop/use_app_version';
import { Button } from '../../kit/Button';
import { ProductMark } from '../../kit/ProductMark';
import { shell } from '../../shell';
import { MAKER_LINKS } from '../whats_new/maker_links';
import { hasEnglishNotes } from '../whats_new/release_notes';
import { WhatsNewDialog } from '../whats_new/WhatsNewDialog';
import '../preference_pages.css';

const open = (address: string) => () => void openExternal(shell, address);

function Credit({ text, address }: { text: string; address: string }) {
  return (
    <li>
      <button type="button" className="hv-pref-link" onClick={open(address)}>
        {text}
      </button>
    </li>
  );
}

export function AboutPage() {
  const { t } = useTranslation();
  const version = useAppVersion(shell);
  const [notesOpen, setNotesOpen] = useState(false);
  return (
    <div className="hv-pref-page">
      <h2 className="hv-us-page-title">{t('settings.about.title')}</h2>
      <div className="hv-pref-about-head">
        <ProductMark size={64} />
        <div>
          <p className="hv-pref-about-name">Halvorsine</p>
          <span className="hv-pref-about-version" data-testid="about-version">
            v{version}
          </span>
        </div>
      </div>
      <div className="hv-pref-links">
        <Button variant="secondary" size="sm" onClick={open(MAKER_LINKS.website)}>
          {t('settings.about.downloadDesktop')}
        </Button>
        <Button variant="secondary" size="sm" onClick={open(MAKER_LINKS.sourceCode)}>
          {t('settings.about.sourceCode')}
        </Button>
        <Button variant="secondary" size="sm" onClick={open(MAKER_LINKS.donate)}>
          {t('settings.about.donate')}
        </Button>
      </div>
      <section className="hv-us-section">
        <h3 className="hv-us-section-title">{t('settings.about.credits')}</h3>
        <ul className="hv-pref-credits">
          <Credit text={t('settings.about.creditSdk')} address={MAKER_LINKS.matrixSdk} />
          <Credit text={t('settings.about.creditIcons')} address={MAKER_LINKS.iconSet} />
        </ul>
      </section>
      <footer className="hv-pref-footer">
        {hasEnglishNotes() && (
          <button type="button" className="hv-pref-link" onClick={() => setNotesOpen(true)}>
            {t('whatsNew.title')}
          </button>
        )}
        <button type="button" className="hv-pref-link" onClick={open(MAKER_LINKS.privacyPolicy)}>
          {t('settings.about.privacyPolicy')}
        </button>
      </footer>
      {notesOpen && <WhatsNewDialog onClose={() => setNotesOpen(false)} />}
    </div>
  );
}
