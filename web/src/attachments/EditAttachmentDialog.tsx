/** Renaming a chosen file, giving it a caption and, for pictures and videos, marking it as a
 * spoiler. */
import { useState } from 'react';
import { useTranslation } from 'react-i18next';

import { Button, Dialog, Input, Switch, TextArea } from '../kit';
import type { Attachment, AttachmentChange } from './attachment_tray';
import { sendsMediaFacts } from './upload_registry';

export interface EditAttachmentDialogProps {
  attachment: Attachment;
  onSave(change: AttachmentChange): void;
  onClose(): void;
}

export function EditAttachmentDialog({ attachment, onSave, onClose }: EditAttachmentDialogProps) {
  const { t } = useTranslation();
  const [name, setName] = useState(attachment.file.name);
  const [caption, setCaption] = useState(attachment.caption);
  const [spoiler, setSpoiler] = useState(attachment.spoiler);
  const spoilerAllowed = sendsMediaFacts(attachment.file.type).spoiler;
  const valid = name.trim() !== '';
  const save = () => {
    if (!valid) return;
    onSave({ name: name.trim(), caption, spoiler: spoilerAllowed && spoiler });
    onClose();
  };
  return (
    <Dialog
      open
      onClose={onClose}
      title={t('attachment.edit')}
      size="sm"
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            {t('common.cancel')}
          </Button>
          <Button onClick={save} disabled={!valid}>
            {t('common.save')}
          </Button>
        </>
      }
    >
      <div className="hv-attachment-edit">
        <Input
          label={t('attachment.fileName')}
          value={name}
          required
          data-autofocus=""
          onChange={(event) => setName(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') {
              event.preventDefault();
              save();
            }
          }}
        />
        <TextArea
          label={t('attachment.captionLabel')}
          placeholder={t('attachment.captionPlaceholder')}
          rows={3}
          value={caption}
          onChange={(event) => setCaption(event.target.value)}
        />
        {spoilerAllowed && (
          <label className="hv-attachment-edit-spoiler">
            <Switch checked={spoiler} onChange={setSpoiler} size="sm" label={t('attachment.markSpoiler')} />
            <span>{t('attachment.markSpoiler')}</span>
          </label>
        )}
      </div>
    </Dialog>
  );
}
