import './title_bar.css';

import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';

import { classNames } from '../kit/class_names';
import { IconCopy, IconMinus, IconSquare, IconX } from '../kit/icons';
import { shell as pageShell, type ShellTransport } from '../shell';
import { DRAG_REGION_ATTRIBUTE } from '../shell/drag_region';
import { hasOwnWindowButtons } from './platform';
import { useWindowControls, type WindowControls } from './use_window_controls';

export interface TitleBarProps {
  center?: ReactNode;
  end?: ReactNode;
  /** Fixed to the top of the window (the welcome screen). */
  fixed?: boolean;
}

export interface TitleBarViewProps extends TitleBarProps {
  /** The window buttons, where the page draws them. */
  controls: WindowControls | null;
}

/** The window's own title bar: dragging it moves the window; its buttons minimise, maximise
 * or restore, and close. */
export function TitleBarView({ center, end, fixed, controls }: TitleBarViewProps) {
  const { t } = useTranslation();
  return (
    <header className={classNames('hv-title-bar', fixed && 'hv-title-bar-fixed')} {...{ [DRAG_REGION_ATTRIBUTE]: '' }}>
      {center != null && (
        <div className="hv-title-bar-center" data-search-anchor="">
          {center}
        </div>
      )}
      {end != null && <div className="hv-title-bar-end">{end}</div>}
      {controls && (
        <div className="hv-window-buttons">
          <button
            type="button"
            className="hv-window-button"
            aria-label={t('titleBar.minimize')}
            title={t('titleBar.minimize')}
            onClick={controls.minimize}
          >
            <IconMinus size={16} aria-hidden="true" />
          </button>
          <button
            type="button"
            className="hv-window-button"
            aria-label={controls.maximized ? t('titleBar.restore') : t('titleBar.maximize')}
            title={controls.maximized ? t('titleBar.restore') : t('titleBar.maximize')}
            onClick={controls.toggleMaximize}
          >
            {controls.maximized ? (
              <IconCopy size={14} aria-hidden="true" />
            ) : (
              <IconSquare size={14} aria-hidden="true" />
            )}
          </button>
          <button
            type="button"
            className="hv-window-button hv-window-button-close"
            aria-label={t('titleBar.close')}
            title={t('titleBar.close')}
            onClick={controls.close}
          >
            <IconX size={16} aria-hidden="true" />
          </button>
        </div>
      )}
    </header>
  );
}

export function TitleBar({ shell = pageShell, ...props }: TitleBarProps & { shell?: ShellTransport }) {
  const controls = useWindowControls(shell);
  const ownButtons = hasOwnWindowButtons(navigator.userAgent);
  return <TitleBarView {...props} controls={ownButtons ? controls : null} />;
}
