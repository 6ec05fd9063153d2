/** The preview card under a message with a web address: title, description, site and, when
 * the server keeps one, its picture. No preview in encrypted rooms; a failure shows nothing. */
import { useQuery } from '@tanstack/react-query';

import { useOptionalClient } from '../hooks/use_client';
import { useMxcImage } from '../media/use_mxc_image';
import { siteName } from './link_preview';
import { isOnLink } from './link_target';

export interface UrlPreview {
  url: string;
  title: string | null;
  description: string | null;
  siteName: string | null;
  imageUrl: string | null;
  imageWidth: number | null;
  imageHeight: number | null;
}

const PREVIEW_FRESH_MS = 300_000;
const PREVIEW_KEPT_MS = 600_000;

function PreviewImage({ mxc }: { mxc: string }) {
  const { src } = useMxcImage(mxc.startsWith('mxc://') ? mxc : null);
  if (!src) return null;
  return <img className="hv-link-preview-image" src={src} alt="" draggable={false} onError={(event) => (event.currentTarget.hidden = true)} />;
}

export function LinkPreview({ url }: { url: string }) {
  const client = useOptionalClient();
  const { data } = useQuery({
    queryKey: ['urlPreview', url],
    queryFn: async () => (await client!.urlPreview<UrlPreview | null>(url)) ?? null,
    enabled: !!client,
    staleTime: PREVIEW_FRESH_MS,
    gcTime: PREVIEW_KEPT_MS,
    retry: false,
  });
  if (!data?.title) return null;
  return (
    <div className="hv-link-preview" onClick={(event) => isOnLink(event.target) || event.stopPropagation()}>
      {data.imageUrl && <PreviewImage mxc={data.imageUrl} />}
      <div className="hv-link-preview-text">
        <a className="hv-link-preview-title" href={url} target="_blank" rel="noopener noreferrer">
          {data.title}
        </a>
        {data.description && <p className="hv-link-preview-description">{data.description}</p>}
        <span className="hv-link-preview-site">{siteName(url)}</span>
      </div>
    </div>
  );
}
