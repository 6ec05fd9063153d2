/** The user settings dialog: the list of pages beside the page shown, opened through
 * `userSettingsOpenAtom`. On a narrow window the list comes first and a page replaces it, with a
 * back button to the list. */
import { useAtom } from 'jotai';
import { Fragment, Suspense, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { useNarrowWindow } from '../app/use_narrow_window';
import { classNames } from '../kit/class_names';
import { Dialog } from '../kit/Dialog';
import { IconButton } from '../kit/IconButton';
import { IconArrowLeft } from '../kit/icons';
import { Spinner } from '../kit/Spinner';
import { userSettingsOpenAtom } from './open_state';
import { SETTINGS_PAGE_VIEWS } from './settings_page_views';
import { deviceHasFinePointer, visibleSettingsPages, type SettingsPage, type SettingsPageId } from './settings_pages';
import './user_settings.css';

interface NavigationProps {
  pages: SettingsPage[];
  current: SettingsPageId | null;
  label: string;
  onChoose: (page: SettingsPageId) => void;
}

function SettingsNavigation({ pages, current, label, onChoose }: NavigationProps) {
  const { t } = useTranslation();
  return (
    <nav className="hv-us-nav" aria-label={label}>
      <div className="hv-us-nav-pages" role="tablist" aria-orientation="vertical">
        {pages.map((page) => (
          <Fragment key={page.id}>
            {'dividerBefore' in page && page.dividerBefore && <div className="hv-us-nav-divider" role="separator" />}
            <button
              type="button"
              role="tab"
              aria-selected={current === page.id}
              className={classNames('hv-page-tab', current === page.id && 'hv-page-tab-active')}
              onClick={() => onChoose(page.id)}
            >
              {t(page.titleKey)}
            </button>
          </Fragment>
        ))}
      </div>
    </nav>
  );
}

function SettingsPageView({ page }: { page: SettingsPage }) {
  const { t } = useTranslation();
  const View = SETTINGS_PAGE_VIEWS[page.id];
  return (
    <section className="hv-us-page" role="tabpanel" aria-label={t(page.titleKey)}>
      <Suspense
        fallback={
          <div className="hv-us-loading">
            <Spinner />
          </div>
        }
      >
        <View />
      </Suspense>
    </section>
  );
}

export function UserSettingsDialog() {
  const { t } = useTranslation();
  const [open, setOpen] = useAtom(userSettingsOpenAtom);
  const narrow = useNarrowWindow();
  const [pages] = useState(() => visibleSettingsPages(deviceHasFinePointer()));
  // On a narrow window the list is its own step: null shows the list.
  const [narrowPage, setNarrowPage] = useState<SettingsPageId | null>(null);
  if (open === null) return null;

  const currentId = narrow ? narrowPage : open;
  const current = pages.find((page) => page.id === currentId) ?? (narrow ? null : pages[0]);
  const close = () => {
    setNarrowPage(null);
    setOpen(null);
  };
  const choose = (page: SettingsPageId) => {
    setOpen(page);
    setNarrowPage(page);
  };
  const title = narrow && current ? (
    <span className="hv-us-title">
      <IconButton label={t('common.back')} size="sm" onClick={() => setNarrowPage(null)}>
        <IconArrowLeft size={18} aria-hidden="true" />
      </IconButton>
      {t(current.titleKey)}
    </span>
  ) : (
    t('settings.userSettings')
  );

  return (
    <Dialog open onClose={close} title={title} size="xl" className="hv-us-dialog hv-dialog-paged">
      <div className={classNames('hv-us-layout', narrow && 'hv-us-layout-narrow')}>
        {(!narrow || !current) && (
          <SettingsNavigation pages={pages} current={current?.id ?? null} label={t('settings.userSettings')} onChoose={choose} />
        )}
        {current && <SettingsPageView key={current.id} page={current} />}
      </div>
    </Dialog>
  );
}
