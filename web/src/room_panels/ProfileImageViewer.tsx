/** A profile picture (avatar or banner) at full size in the media viewer; on the own profile
 * with Replace and Remove. */
import { useContext } from 'react';
import { useTranslation } from 'react-i18next';

import { Button } from '../kit/Button';
import { fetchMxcBlobUrl } from '../media/mxc_loader';
import { MediaSourceContext } from '../media/use_mxc_image';
import { MediaLightbox } from '../message_body/MediaLightbox';

export interface ProfileImageViewerProps {
  title: string;
  mxcUrl: string;
  name: string;
  avatarUrl: string | null;
  editable: boolean;
  onReplace(): void;
  onRemove(): void;
  onClose(): void;
}

export function ProfileImageViewer({ title, mxcUrl, name, avatarUrl, editable, onReplace, onRemove, onClose }: ProfileImageViewerProps) {
  const { t } = useTranslation();
  const source = useContext(MediaSourceContext);
  const item = {
    key: mxcUrl,
    kind: 'image' as const,
    filename: title,
    load: () => (source ? fetchMxcBlobUrl(source.client, source.sniff, mxcUrl) : Promise.resolve(null)),
  };
  const actions = editable && (
    <>
      <Button size="sm" variant="secondary" onClick={onReplace}>
        {t('mediaLightbox.replace')}
      </Button>
      <Button size="sm" variant="danger" onClick={onRemove}>
        {t('mediaLightbox.remove')}
      </Button>
    </>
  );
  return <MediaLightbox items={[item]} start={0} senderName={name} senderAvatar={avatarUrl} actions={actions} onClose={onClose} />;
}
