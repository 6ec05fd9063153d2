/** A pack's picture in lists: its icon, else its first image, else a placeholder. */
import { IconPhoto } from '../../kit/icons';
import { PackImageView } from '../PackImageView';
import type { StoredPack } from './pack_content';

export function PackThumb({ pack }: { pack: Pick<StoredPack, 'avatarUrl' | 'images' | 'displayName'> }) {
  const url = pack.avatarUrl ?? Object.values(pack.images)[0]?.url;
  return <span className="hv-pack-thumb">{url ? <PackImageView url={url} alt={pack.displayName} /> : <IconPhoto size={20} aria-hidden="true" />}</span>;
}
