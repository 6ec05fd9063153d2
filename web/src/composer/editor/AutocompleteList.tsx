/** The completion popup above the composer: emoji, mentions or commands, and its key hints. */
import { useTranslation } from 'react-i18next';

import type { EmojiRecord, MentionCandidate } from '../autocomplete';
import type { CommandSpec } from '../slash_commands';
import { Avatar } from '../../kit/Avatar';
import { classNames } from '../../kit/class_names';

export type AutocompleteItem =
  | { kind: 'emoji'; emoji: EmojiRecord }
  | { kind: 'mention'; candidate: MentionCandidate }
  | { kind: 'command'; spec: CommandSpec };

function itemKey(item: AutocompleteItem): string {
  if (item.kind === 'emoji') return item.emoji.unicode;
  if (item.kind === 'command') return item.spec.name;
  return item.candidate.kind === 'room' ? item.candidate.label : item.candidate.member.userId;
}

function ItemBody({ item }: { item: AutocompleteItem }) {
  const { t } = useTranslation();
  if (item.kind === 'emoji') {
    return (
      <>
        <span className="hv-autocomplete-emoji">{item.emoji.unicode}</span>
        <span className="hv-autocomplete-name">:{item.emoji.shortcodes[0]}:</span>
      </>
    );
  }
  if (item.kind === 'command') {
    return (
      <>
        <span className="hv-autocomplete-name">/{item.spec.name}</span>
        <span className="hv-autocomplete-detail">
          {t(item.spec.descriptionKey as 'timeline.commands.plain.description')}
        </span>
      </>
    );
  }
  if (item.candidate.kind === 'room') {
    return (
      <>
        <span className="hv-autocomplete-avatar hv-autocomplete-room">@</span>
        <span className="hv-autocomplete-name">{item.candidate.label}</span>
        <span className="hv-autocomplete-detail">{t('timeline.roomMentionNotify')}</span>
      </>
    );
  }
  const { member } = item.candidate;
  const name = member.displayName || member.userId;
  return (
    <>
      <span className="hv-autocomplete-avatar">
        <Avatar userId={member.userId} name={name} mxcUrl={member.avatarUrl} size="fill" />
      </span>
      <span className="hv-autocomplete-name">{name}</span>
      <span className="hv-autocomplete-detail">{member.userId}</span>
    </>
  );
}

export function AutocompleteList({
  items,
  active,
  onPick,
  onHover,
}: {
  items: readonly AutocompleteItem[];
  active: number;
  onPick(item: AutocompleteItem): void;
  onHover(index: number): void;
}) {
  const { t } = useTranslation();
  return (
    <div className="hv-autocomplete" role="listbox" aria-label={t('composer.suggestionsLabel')}>
      <ul className="hv-autocomplete-list">
        {items.map((item, index) => (
          <li
            key={itemKey(item)}
            role="option"
            aria-selected={index === active}
            className={classNames('hv-autocomplete-item', index === active && 'hv-autocomplete-item-active')}
            onMouseDown={(event) => {
              event.preventDefault();
              onPick(item);
            }}
            onMouseEnter={() => onHover(index)}
            ref={index === active ? (element) => element?.scrollIntoView({ block: 'nearest' }) : undefined}
          >
            <ItemBody item={item} />
          </li>
        ))}
      </ul>
      <div className="hv-autocomplete-hints">
        <span>
          <kbd className="hv-kbd">↑</kbd>
          <kbd className="hv-kbd">↓</kbd> {t('common.navigate')}
        </span>
        <span>
          <kbd className="hv-kbd">Enter</kbd> {t('common.select')}
        </span>
        <span>
          <kbd className="hv-kbd">Esc</kbd> {t('common.dismiss')}
        </span>
      </div>
    </div>
  );
}
