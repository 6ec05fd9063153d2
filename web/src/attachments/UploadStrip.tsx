/** The strip above the composer while files are being sent: which file, how far, and a way to
 * stop. */
import { useTranslation } from 'react-i18next';

import { formatSize, IconButton } from '../kit';
import { IconX } from '../kit/icons';
import type { QueueState } from './send_queue';
import { useUploadRecord } from './use_upload_record';

export function UploadStrip({ state, onCancel }: { state: QueueState; onCancel(): void }) {
  const { t } = useTranslation();
  const item = state.current;
  const record = useUploadRecord(item?.attachmentId ?? null);
  if (!state.running || !item) return null;
  const percent = Math.round((record?.progress ?? (record ? 0 : 1)) * 100);
  const facts = [state.total > 1 ? `${state.position}/${state.total}` : null, formatSize(item.file.size), `${percent}%`]
    .filter(Boolean)
    .join(' · ');
  return (
    <div className="hv-upload-strip" data-testid="upload-strip" role="status">
      <div className="hv-upload-strip-text">
        <span className="hv-upload-strip-name" title={item.file.name}>
          {item.file.name}
        </span>
        <span className="hv-upload-strip-facts">{facts}</span>
      </div>
      <progress className="hv-upload-strip-progress" max={100} value={percent} aria-label={t('attachment.uploading')} />
      <IconButton size="xs" label={t('composer.cancelUpload')} onClick={onCancel}>
        <IconX size={14} />
      </IconButton>
    </div>
  );
}
