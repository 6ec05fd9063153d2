/** Stickers from the image packs usable in the room, grouped by pack, with a search, a side bar
 * and a preview. A picked sticker is sent at once as `m.sticker`. */
import { useContext, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useSetAtom } from 'jotai';

import { errorText, useToast } from '../feedback';
import { Button } from '../kit/Button';
import { classNames } from '../kit/class_names';
import { fetchMxcBlobUrl } from '../media/mxc_loader';
import { MediaSourceContext } from '../media/use_mxc_image';
import { roomSettingsOpenAtom, roomSettingsTabAtom } from '../room_settings/open_state';
import { timelineFor } from '../composer/timeline_access';
import { searchPacks } from './emoji_search';
import { measureImage } from './measure_image';
import { packCategories, type PackImage } from './packs';
import { PackImageView } from './PackImageView';
import { PickerSearch } from './PickerSearch';
import type { SendContext } from './send_context';
import { withStickerContext } from './sticker_content';
import { useActiveSection } from './use_active_section';
import { useEmojiPacks } from './use_packs';

export interface NativeStickerPickerProps {
  send: SendContext;
  onClose(): void;
}

export function NativeStickerPicker({ send, onClose }: NativeStickerPickerProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const media = useContext(MediaSourceContext);
  const openSettings = useSetAtom(roomSettingsOpenAtom);
  const openSettingsTab = useSetAtom(roomSettingsTabAtom);
  const packs = useEmojiPacks(send.roomId);
  const [query, setQuery] = useState('');
  const [hovered, setHovered] = useState<PackImage | null>(null);
  const sizes = useRef(new Map<string, { w: number; h: number }>());
  const scroller = useRef<HTMLDivElement>(null);
  const all = useMemo(() => packCategories(packs, 'sticker'), [packs]);
  const categories = useMemo(() => searchPacks(all, query), [all, query]);
  const active = useActiveSection(scroller, categories.map((category) => category.id));
  const preview = hovered ?? categories[0]?.images[0] ?? null;

  const sizeOf = async (image: PackImage) => {
    const seen = sizes.current.get(image.url);
    if (seen) return seen;
    const src = media ? await fetchMxcBlobUrl(media.client, media.sniff, image.url) : null;
    const measured = src ? await measureImage(src) : null;
    if (!measured) return {};
    return { w: measured.w, h: measured.h, ...(measured.mimetype ? { mimetype: measured.mimetype } : {}), ...(measured.size ? { size: measured.size } : {}) };
  };

  const pick = async (image: PackImage) => {
    onClose();
    try {
      const info = await sizeOf(image);
      const content = withStickerContext({ body: image.body || image.shortcode, url: image.url, info }, send);
      const timeline = await timelineFor(send.client, send.roomId, send.threadId);
      await timeline.sendEvent('m.sticker', content);
      send.onClearReply();
    } catch (error) {
      toast.error(t('room.settings.widgets.stickerSendFailed', { error: errorText(error) }));
    }
  };

  if (all.length === 0) {
    return (
      <div className="hv-ep hv-ep-empty" data-testid="sticker-picker">
        <p className="hv-ep-state">{t('room.settings.emojis.noStickers')}</p>
        <Button
          variant="secondary"
          onClick={() => {
            openSettingsTab('emojis');
            openSettings(send.roomId);
            onClose();
          }}
        >
          {t('room.settings.emojis.title')}
        </Button>
      </div>
    );
  }

  return (
    <div className="hv-ep" data-testid="sticker-picker">
      <PickerSearch value={query} label={t('composer.searchStickers')} onChange={setQuery} />
      <div className="hv-ep-body">
        <nav className="hv-ep-sidebar" aria-label={t('composer.stickers')}>
          {categories.map((category) => (
            <button
              key={category.id}
              type="button"
              className={classNames('hv-ep-category', active === category.id && 'hv-ep-category-active')}
              title={category.name}
              aria-label={category.name}
              onClick={() => scroller.current?.querySelector<HTMLElement>(`[data-section="${CSS.escape(category.id)}"]`)?.scrollIntoView({ block: 'start' })}
            >
              <PackImageView url={category.avatarUrl ?? category.images[0].url} alt={category.name} />
            </button>
          ))}
        </nav>
        <div className="hv-ep-scroll" ref={scroller}>
          {categories.length === 0 && <p className="hv-ep-state">{t('composer.noEmojiFound')}</p>}
          {categories.map((category) => (
            <section key={category.id} data-section={category.id} className="hv-ep-section" aria-label={category.name}>
              <h4 className="hv-ep-section-title">{category.name}</h4>
              <div className="hv-ep-grid hv-ep-grid-stickers">
                {category.images.map((image) => (
                  <button
                    key={image.shortcode}
                    type="button"
                    className="hv-ep-item hv-ep-sticker"
                    aria-label={image.body || image.shortcode}
                    title={`:${image.shortcode}:`}
                    onMouseEnter={() => setHovered(image)}
                    onFocus={() => setHovered(image)}
                    onClick={() => void pick(image)}
                  >
                    <PackImageView url={image.url} alt={image.shortcode} onSize={(w, h) => sizes.current.set(image.url, { w, h })} />
                  </button>
                ))}
              </div>
            </section>
          ))}
        </div>
      </div>
      <footer className="hv-ep-preview">
        {preview && (
          <>
            <span className="hv-ep-preview-glyph">
              <PackImageView url={preview.url} alt={preview.shortcode} className="hv-ep-preview-image" />
            </span>
            <span className="hv-ep-preview-text">
              <span className="hv-ep-preview-code">:{preview.shortcode}:</span>
            </span>
          </>
        )}
      </footer>
    </div>
  );
}
