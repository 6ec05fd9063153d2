/** One pack image, fetched through the authenticated media loader; a quiet square while it
 * loads. Reports its natural size once shown (stickers without sizes are sent with it). */
import { useMxcImage } from '../media/use_mxc_image';
import './pack_image.css';

export interface PackImageViewProps {
  url: string;
  alt: string;
  className?: string;
  onSize?(width: number, height: number): void;
}

const THUMBNAIL = { width: 96, height: 96, method: 'scale' as const };

export function PackImageView({ url, alt, className, onSize }: PackImageViewProps) {
  const { src, refetch } = useMxcImage(url, THUMBNAIL);
  if (!src) return <span className={`hv-pack-image hv-pack-image-loading ${className ?? ''}`} aria-label={alt} role="img" />;
  return (
    <img
      className={`hv-pack-image ${className ?? ''}`}
      src={src}
      alt={alt}
      title={alt}
      draggable={false}
      onError={refetch}
      onLoad={(event) => onSize?.(event.currentTarget.naturalWidth, event.currentTarget.naturalHeight)}
    />
  );
}
