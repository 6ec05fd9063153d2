/** The emoji picker: the room's pack emoji, the recently used and the standard groups, with a
 * search, a side bar of categories and a preview of the hovered item. Used in the composer's
 * media picker and, floating, as the reaction picker of a message. */
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';

import { IconClock } from '../kit/icons';
import { Spinner } from '../kit/Spinner';
import { classNames } from '../kit/class_names';
import { loadEmojiGroups, shortcodeOf, type EmojiGroup, type StandardEmoji } from './emoji_catalog';
import { searchGroups, searchPacks, normaliseQuery } from './emoji_search';
import { packCategories, type PackCategory, type PackImage } from './packs';
import { PackImageView } from './PackImageView';
import { PickerSearch } from './PickerSearch';
import type { RecentEmoji } from './recent_emoji';
import { useActiveSection } from './use_active_section';
import { useEmojiPacks } from './use_packs';
import { useRecentEmoji } from './use_recent_emoji';
import './pickers.css';

export interface EmojiPickerProps {
  roomId: string | null;
  /** The character, or the shortcode between colons and the `mxc://` address of a pack image. */
  onPick(text: string, url?: string): void;
  onClose(): void;
}

type Item =
  | { kind: 'emoji'; emoji: string; label: string; shortcode: string }
  | { kind: 'image'; emoji: string; label: string; shortcode: string; url: string };

interface Section {
  id: string;
  title: string;
  icon: ReactNode;
  items: Item[];
}

const RECENT_ID = 'recent';

function emojiItem(emoji: StandardEmoji): Item {
  return { kind: 'emoji', emoji: emoji.emoji, label: emoji.label, shortcode: shortcodeOf(emoji) };
}

function imageItem(image: PackImage): Item {
  const shortcode = `:${image.shortcode}:`;
  return { kind: 'image', emoji: shortcode, label: image.body || image.shortcode, shortcode, url: image.url };
}

function recentItem(recent: RecentEmoji, byEmoji: ReadonlyMap<string, StandardEmoji>): Item {
  if (recent.url) return { kind: 'image', emoji: recent.emoji, label: recent.label ?? recent.emoji, shortcode: recent.emoji, url: recent.url };
  const known = byEmoji.get(recent.emoji);
  return known ? emojiItem(known) : { kind: 'emoji', emoji: recent.emoji, label: recent.label ?? recent.emoji, shortcode: recent.emoji };
}

function ItemGlyph({ item, large }: { item: Item; large?: boolean }) {
  if (item.kind === 'image') return <PackImageView url={item.url} alt={item.shortcode} className={large ? 'hv-ep-preview-image' : undefined} />;
  return <span className="hv-ep-glyph">{item.emoji}</span>;
}

/** The standard groups, loaded once in their own chunk; null while loading. */
function useEmojiGroups(language: string): EmojiGroup[] | null | 'failed' {
  const [groups, setGroups] = useState<EmojiGroup[] | null | 'failed'>(null);
  useEffect(() => {
    let live = true;
    loadEmojiGroups(language).then(
      (loaded) => live && setGroups(loaded),
      () => live && setGroups('failed'),
    );
    return () => {
      live = false;
    };
  }, [language]);
  return groups;
}

export function EmojiPicker({ roomId, onPick, onClose }: EmojiPickerProps) {
  const { t, i18n } = useTranslation();
  const groups = useEmojiGroups(i18n.language);
  const packs = useEmojiPacks(roomId);
  const { recent, record } = useRecentEmoji();
  const [query, setQuery] = useState('');
  const [hovered, setHovered] = useState<Item | null>(null);
  const scroller = useRef<HTMLDivElement>(null);

  const packSections = useMemo(() => packCategories(packs, 'emoticon'), [packs]);
  const byEmoji = useMemo(() => {
    const map = new Map<string, StandardEmoji>();
    if (Array.isArray(groups)) for (const group of groups) for (const emoji of group.emojis) map.set(emoji.emoji, emoji);
    return map;
  }, [groups]);

  const sections = useMemo<Section[]>(() => {
    const searching = normaliseQuery(query) !== '';
    const list: Section[] = [];
    if (!searching && recent.length > 0) {
      list.push({ id: RECENT_ID, title: t('composer.recentEmoji'), icon: <IconClock size={18} aria-hidden="true" />, items: recent.map((item) => recentItem(item, byEmoji)) });
    }
    for (const category of searchPacks(packSections, query) as PackCategory[]) {
      const first = category.images[0];
      list.push({
        id: category.id,
        title: category.name,
        icon: <PackImageView url={category.avatarUrl ?? first.url} alt={category.name} />,
        items: category.images.map(imageItem),
      });
    }
    if (Array.isArray(groups)) {
      for (const group of searchGroups(groups, query)) {
        list.push({ id: group.key, title: group.label, icon: <span aria-hidden="true">{group.emojis[0].emoji}</span>, items: group.emojis.map(emojiItem) });
      }
    }
    return list;
  }, [query, recent, byEmoji, packSections, groups, t]);

  const active = useActiveSection(scroller, sections.map((section) => section.id));
  const preview = hovered ?? sections[0]?.items[0] ?? null;

  const pick = (item: Item) => {
    record(item.kind === 'image' ? { emoji: item.shortcode, label: item.label, url: item.url } : { emoji: item.emoji, label: item.label });
    if (item.kind === 'image') onPick(item.shortcode, item.url);
    else onPick(item.emoji);
    onClose();
  };

  const jump = (id: string) => {
    scroller.current?.querySelector<HTMLElement>(`[data-section="${CSS.escape(id)}"]`)?.scrollIntoView({ block: 'start' });
  };

  return (
    <div className="hv-ep" data-testid="emoji-picker">
      <PickerSearch
        value={query}
        label={t('composer.searchEmoji')}
        onChange={setQuery}
        onKeyDown={(event) => {
          if (event.key === 'Enter' && sections[0]?.items[0]) {
            event.preventDefault();
            pick(sections[0].items[0]);
          }
        }}
      />
      <div className="hv-ep-body">
        <nav className="hv-ep-sidebar" aria-label={t('common.emoji')}>
          {sections.map((section) => (
            <button
              key={section.id}
              type="button"
              className={classNames('hv-ep-category', active === section.id && 'hv-ep-category-active')}
              title={section.title}
              aria-label={section.title}
              aria-current={active === section.id}
              onClick={() => jump(section.id)}
            >
              {section.icon}
            </button>
          ))}
        </nav>
        <div className="hv-ep-scroll" ref={scroller}>
          {groups === null && sections.length === 0 && (
            <div className="hv-ep-state">
              <Spinner />
            </div>
          )}
          {groups !== null && sections.length === 0 && <p className="hv-ep-state">{t('composer.noEmojiFound')}</p>}
          {sections.map((section) => (
            <section key={section.id} data-section={section.id} className="hv-ep-section" aria-label={section.title}>
              <h4 className="hv-ep-section-title">{section.title}</h4>
              <div className="hv-ep-grid">
                {section.items.map((item) => (
                  <button
                    key={`${item.kind}:${item.emoji}`}
                    type="button"
                    className="hv-ep-item"
                    aria-label={item.kind === 'image' ? item.shortcode : item.label}
                    title={item.shortcode}
                    onMouseEnter={() => setHovered(item)}
                    onFocus={() => setHovered(item)}
                    onClick={() => pick(item)}
                  >
                    <ItemGlyph item={item} />
                  </button>
                ))}
              </div>
            </section>
          ))}
        </div>
      </div>
      <footer className="hv-ep-preview" aria-live="polite">
        {preview && (
          <>
            <span className="hv-ep-preview-glyph">
              <ItemGlyph item={preview} large />
            </span>
            <span className="hv-ep-preview-text">
              <span className="hv-ep-preview-code">{preview.shortcode}</span>
              {preview.kind === 'emoji' && <span className="hv-ep-preview-label">{preview.label}</span>}
            </span>
          </>
        )}
      </footer>
    </div>
  );
}
