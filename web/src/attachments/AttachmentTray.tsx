/** The files waiting under the composer: a tile each with a preview or the file's kind, its
 * name, its size or state, the upload's progress, and its actions. */
import { useState } from 'react';
import { useTranslation } from 'react-i18next';

import { formatSize, IconButton } from '../kit';
import { IconEye, IconEyeOff, IconFile, IconMusic, IconPencil, IconX } from '../kit/icons';
import { MediaLightbox } from '../message_body/MediaLightbox';
import type { Attachment, AttachmentChange } from './attachment_tray';
import { EditAttachmentDialog } from './EditAttachmentDialog';
import { fileExtension } from './file_kind';
import { isAudio, isImage, isVideo } from './media_facts';
import { sendsMediaFacts } from './upload_registry';
import { useUploadRecord } from './use_upload_record';
import './attachments.css';

export interface AttachmentTrayProps {
  attachments: readonly Attachment[];
  limit: number;
  onRemove(id: string): void;
  onUpdate(id: string, change: AttachmentChange): void;
}

function Preview({ attachment, onOpen }: { attachment: Attachment; onOpen(): void }) {
  const { file, previewUrl } = attachment;
  if (previewUrl && (isImage(file.type) || isVideo(file.type))) {
    return (
      <button type="button" className="hv-attachment-preview" onClick={onOpen} aria-label={file.name}>
        {isImage(file.type) ? (
          <img src={previewUrl} alt="" draggable={false} />
        ) : (
          <video src={previewUrl} muted preload="metadata" />
        )}
      </button>
    );
  }
  const extension = fileExtension(file.name);
  return (
    <div className="hv-attachment-preview hv-attachment-icon" aria-hidden="true">
      {isAudio(file.type) ? <IconMusic size={22} /> : <IconFile size={22} />}
      {extension && <span className="hv-attachment-extension">{extension.slice(0, 5)}</span>}
    </div>
  );
}

function AttachmentTile({ attachment, limit, onRemove, onUpdate }: { attachment: Attachment } & Omit<AttachmentTrayProps, 'attachments'>) {
  const { t } = useTranslation();
  const record = useUploadRecord(attachment.id);
  const [editing, setEditing] = useState(false);
  const [viewing, setViewing] = useState(false);
  const { file } = attachment;
  const spoilerAllowed = sendsMediaFacts(file.type).spoiler;
  const status = attachment.oversized
    ? t('attachment.fileTooLarge', { limit: formatSize(limit) })
    : record?.status === 'error'
      ? t('attachment.uploadFailedRetry')
      : formatSize(file.size);
  const problem = attachment.oversized || record?.status === 'error';
  return (
    <li className="hv-attachment-tile" data-testid="attachment-tile" data-status={attachment.oversized ? 'oversized' : (record?.status ?? 'none')}>
      <div className="hv-attachment-visual">
        <Preview attachment={attachment} onOpen={() => setViewing(true)} />
        {attachment.spoiler && (
          <span className="hv-attachment-spoiler-badge" aria-hidden="true">
            <IconEyeOff size={14} />
          </span>
        )}
      </div>
      <div className="hv-attachment-facts">
        <span className="hv-attachment-name" title={file.name}>
          {file.name}
        </span>
        <span className={problem ? 'hv-attachment-status hv-attachment-problem' : 'hv-attachment-status'}>{status}</span>
        {record?.status === 'uploading' && (
          <progress className="hv-attachment-progress" aria-label={t('attachment.uploading')} max={100} value={Math.round(record.progress * 100)} />
        )}
        {attachment.caption && <span className="hv-attachment-caption">{attachment.caption}</span>}
      </div>
      <div className="hv-attachment-actions">
        {spoilerAllowed && (
          <IconButton
            size="xs"
            label={attachment.spoiler ? t('attachment.removeSpoiler') : t('attachment.markSpoiler')}
            active={attachment.spoiler}
            onClick={() => onUpdate(attachment.id, { spoiler: !attachment.spoiler })}
          >
            {attachment.spoiler ? <IconEye size={14} /> : <IconEyeOff size={14} />}
          </IconButton>
        )}
        <IconButton size="xs" label={t('attachment.edit')} onClick={() => setEditing(true)}>
          <IconPencil size={14} />
        </IconButton>
        <IconButton size="xs" label={t('common.remove')} onClick={() => onRemove(attachment.id)}>
          <IconX size={14} />
        </IconButton>
      </div>
      {editing && <EditAttachmentDialog attachment={attachment} onSave={(change) => onUpdate(attachment.id, change)} onClose={() => setEditing(false)} />}
      {viewing && (
        <MediaLightbox
          items={[{ key: attachment.id, kind: isVideo(file.type) ? 'video' : 'image', filename: file.name, load: async () => attachment.previewUrl, covered: false }]}
          start={0}
          senderName=""
          senderAvatar={null}
          onClose={() => setViewing(false)}
        />
      )}
    </li>
  );
}

export function AttachmentTray({ attachments, ...rest }: AttachmentTrayProps) {
  if (attachments.length === 0) return null;
  return (
    <ul className="hv-attachment-tray" data-testid="attachment-tray">
      {attachments.map((attachment) => (
        <AttachmentTile key={attachment.id} attachment={attachment} {...rest} />
      ))}
    </ul>
  );
}
