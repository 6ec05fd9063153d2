/** What the conversation shows while files are dragged over it. */
import { useTranslation } from 'react-i18next';

import { IconUpload } from '../kit/icons';
import './attachments.css';

export function DropZoneOverlay() {
  const { t } = useTranslation();
  return (
    <div className="hv-timeline-drop-zone" data-testid="timeline-drop-zone">
      <IconUpload size={32} aria-hidden="true" />
      <span>{t('timeline.dropToAttach')}</span>
    </div>
  );
}
