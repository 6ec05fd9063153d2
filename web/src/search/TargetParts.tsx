/** Pieces the finders share: a text with the query marked, a target's icon, its unread badge,
 * and the footer of key hints. */
import { useTranslation } from 'react-i18next';

import { Avatar } from '../kit/Avatar';
import { classNames } from '../kit/class_names';
import { IconHash, IconLayoutGrid, IconVolume } from '../kit/icons';
import { markQuery, type SwitchTarget } from './switch_targets';

export function Marked({ text, query }: { text: string; query: string }) {
  return (
    <>
      {markQuery(text, query).map((piece, index) =>
        piece.marked ? (
          <mark key={index} className="hv-finder-mark">
            {piece.text}
          </mark>
        ) : (
          <span key={index}>{piece.text}</span>
        ),
      )}
    </>
  );
}

/** The avatar of a direct chat; a room, voice-room or space icon otherwise. */
export function TargetIcon({ target }: { target: SwitchTarget }) {
  if (target.kind === 'dm') return <Avatar name={target.name} mxcUrl={target.avatarMxc} size="xs" />;
  const Icon = target.kind === 'space' ? IconLayoutGrid : target.isVoice ? IconVolume : IconHash;
  return (
    <span className="hv-finder-icon" aria-hidden="true">
      <Icon size={16} />
    </span>
  );
}

/** The larger of the unread count and 1 when mentioned; "99+" above 99. */
export function badgeText(unread: number, mentioned: boolean): string | null {
  const count = Math.max(unread, mentioned ? 1 : 0);
  if (count <= 0) return null;
  return count > 99 ? '99+' : String(count);
}

export function UnreadBadge({ target }: { target: SwitchTarget }) {
  const text = badgeText(target.unread, target.highlight);
  if (!text) return null;
  return <span className={classNames('hv-finder-badge', target.highlight && 'hv-finder-badge-mention')}>{text}</span>;
}

export function FinderFooter({ openHint }: { openHint?: string }) {
  const { t } = useTranslation();
  return (
    <div className="hv-finder-footer" aria-hidden="true">
      <span>
        <kbd>↑</kbd>
        <kbd>↓</kbd> {t('roomSwitcher.hintNavigate')}
      </span>
      <span>
        <kbd>↵</kbd> {openHint ?? t('roomSwitcher.hintOpen')}
      </span>
      <span>
        <kbd>Esc</kbd> {t('roomSwitcher.hintClose')}
      </span>
      <span className="hv-finder-footer-prefixes">
        <span>
          <kbd>#</kbd> {t('roomSwitcher.prefixRooms')}
        </span>
        <span>
          <kbd>@</kbd> {t('roomSwitcher.prefixDms')}
        </span>
        <span>
          <kbd>*</kbd> {t('roomSwitcher.prefixSpaces')}
        </span>
      </span>
    </div>
  );
}
