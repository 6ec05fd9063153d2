import './finder.css';

import { useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { classNames } from '../kit/class_names';
import { Dialog } from '../kit/Dialog';
import { IconSearch } from '../kit/icons';
import { Spinner } from '../kit/Spinner';
import { byActivity, byName, parseQuery, type SwitchTarget } from './switch_targets';
import { FinderFooter, Marked, TargetIcon, UnreadBadge } from './TargetParts';
import { useFinderList } from './use_finder_list';

export interface RoomSwitcherModel {
  open: boolean;
  title: string;
  subtitle?: string | null;
  placeholder: string;
  /** Every target that may be chosen, before the query. */
  candidates: readonly SwitchTarget[];
  /** "name": always by name; "activity": by activity until a query is typed, then by name. */
  order: 'name' | 'activity';
  /** The target whose choice is being carried out. */
  busyId: string | null;
  /** Shown when there are no candidates at all, and when the query leaves none. */
  emptyText: string;
  noResultsText: string;
  openHint?: string;
  onChoose(target: SwitchTarget): void;
  onClose(): void;
}

/** The query's matches among the candidates, in the picker's order. */
export function pickerMatches(candidates: readonly SwitchTarget[], query: string, order: 'name' | 'activity'): SwitchTarget[] {
  const { kind, text } = parseQuery(query);
  const matching = candidates.filter(
    (target) => (kind === null || target.kind === kind) && (text === '' || target.name.toLowerCase().includes(text)),
  );
  return order === 'activity' && text === '' ? byActivity(matching) : byName(matching);
}

/** A dialog that picks one room, direct chat or space by name, from the keyboard or the
 * pointer. */
export function RoomSwitcherView(model: RoomSwitcherModel) {
  const { open, title, onClose } = model;
  return (
    <Dialog open={open} onClose={onClose} title={title} size="lg" layer={10} className="hv-room-picker">
      {open && <PickerBody {...model} />}
    </Dialog>
  );
}

function PickerBody({
  subtitle,
  placeholder,
  candidates,
  order,
  busyId,
  emptyText,
  noResultsText,
  openHint,
  onChoose,
}: RoomSwitcherModel) {
  const { t } = useTranslation();
  const [query, setQuery] = useState('');
  const matches = useMemo(() => pickerMatches(candidates, query, order), [candidates, query, order]);
  const { current, setHighlight, input, list, onKeyDown } = useFinderList(matches.length, matches);
  const marked = parseQuery(query).text;

  const choose = (target: SwitchTarget | undefined) => {
    if (target && busyId === null) onChoose(target);
  };

  return (
    <div className="hv-room-picker-body" onKeyDown={(event) => onKeyDown(event, (index) => choose(matches[index]))}>
      {subtitle && <div className="hv-room-picker-subtitle">{subtitle}</div>}
      <div className="hv-finder-field">
        <IconSearch size={18} aria-hidden="true" />
        <input
          ref={input}
          value={query}
          placeholder={placeholder}
          aria-label={placeholder}
          onChange={(event) => {
            setQuery(event.target.value);
            setHighlight(0);
          }}
        />
      </div>
      <div className="hv-finder-list" role="listbox" ref={list}>
        {matches.length === 0 && (
          <div className="hv-finder-empty">{candidates.length === 0 ? emptyText : noResultsText}</div>
        )}
        {matches.map((target, index) => (
          <div
            key={target.roomId}
            role="option"
            aria-selected={index === current}
            aria-disabled={busyId !== null && busyId !== target.roomId}
            data-highlighted={index === current}
            className={classNames('hv-finder-row', index === current && 'hv-finder-row-active')}
            onMouseMove={() => index !== current && setHighlight(index)}
            onClick={() => choose(target)}
          >
            <TargetIcon target={target} />
            <span className="hv-finder-name">
              <Marked text={target.name} query={marked} />
            </span>
            {busyId === target.roomId ? <Spinner size={14} /> : <UnreadBadge target={target} />}
          </div>
        ))}
      </div>
      <FinderFooter openHint={openHint ?? t('roomSwitcher.hintOpen')} />
    </div>
  );
}
