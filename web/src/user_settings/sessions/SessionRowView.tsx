/** One session of the list: its name, trust mark, details, and its actions. */
import { useState, type KeyboardEvent, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { Button } from '../../kit/Button';
import { IconButton } from '../../kit/IconButton';
import { IconAlertTriangle, IconChevronDown, IconChevronRight, IconDots, IconShieldCheck } from '../../kit/icons';
import { Input } from '../../kit/Input';
import { Spinner } from '../../kit/Spinner';
import { Tooltip } from '../../kit/Tooltip';
import type { MenuItem } from '../../kit/menu_items';
import { useContextMenu } from '../../kit/ContextMenu';
import { MAX_SESSION_NAME, renamedName, type SessionRow } from './session_rows';

export interface SessionRowActions {
  rename(row: SessionRow, name: string): Promise<boolean>;
  remove(row: SessionRow): void;
  signOut(): void;
  /** Starts the emoji comparison with another of the account's devices. */
  verify(row: SessionRow): void;
}

export interface SessionRowViewProps {
  row: SessionRow;
  actions: SessionRowActions;
  /** This row's action is running. */
  busy: boolean;
  /** Another row's action is running. */
  locked: boolean;
  selected?: boolean;
  onSelect?: (selected: boolean) => void;
}

function lastActivityText(ts: number | null, language: string): string {
  return ts === null ? '—' : new Date(ts).toLocaleString(language, { dateStyle: 'medium', timeStyle: 'short' });
}

function TrustMark({ verified }: { verified: boolean }) {
  const { t } = useTranslation();
  const label = verified ? t('settings.sessions.verified') : t('settings.sessions.unverified');
  return (
    <Tooltip content={label}>
      <span className={verified ? 'hv-session-mark hv-session-verified' : 'hv-session-mark hv-session-unverified'} role="img" aria-label={label}>
        {verified ? <IconShieldCheck size={16} aria-hidden="true" /> : <IconAlertTriangle size={16} aria-hidden="true" />}
      </span>
    </Tooltip>
  );
}

function RenameField({ row, onDone, save }: { row: SessionRow; onDone: () => void; save: (name: string) => Promise<boolean> }) {
  const { t } = useTranslation();
  const [draft, setDraft] = useState(row.displayName);
  const [saving, setSaving] = useState(false);
  const name = renamedName(draft, row);
  const submit = async () => {
    if (!name || saving) return;
    setSaving(true);
    const saved = await save(name);
    setSaving(false);
    if (saved) onDone();
  };
  const onKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      void submit();
    } else if (event.key === 'Escape') {
      // The dialog closes on Escape too: here it only ends the rename.
      event.preventDefault();
      event.stopPropagation();
      onDone();
    }
  };
  return (
    <div className="hv-session-rename">
      <div className="hv-session-rename-line">
        <Input
          value={draft}
          maxLength={MAX_SESSION_NAME}
          autoFocus
          disabled={saving}
          aria-label={t('settings.sessions.renameSession')}
          onChange={(event) => setDraft(event.target.value)}
          onKeyDown={onKey}
        />
        <Button variant="secondary" size="sm" disabled={saving} onClick={onDone}>
          {t('common.cancel')}
        </Button>
        <Button size="sm" loading={saving} disabled={!name} onClick={() => void submit()}>
          {t('common.save')}
        </Button>
      </div>
      <p className="hv-us-note">{t('settings.sessions.renameSessionHint')}</p>
    </div>
  );
}

export function SessionRowView({ row, actions, busy, locked, selected, onSelect }: SessionRowViewProps) {
  const { t, i18n } = useTranslation();
  const menu = useContextMenu();
  const [open, setOpen] = useState(false);
  const [renaming, setRenaming] = useState(false);
  const disabled = busy || locked;

  const openMenu = (event: MouseEvent<HTMLButtonElement>) => {
    const box = event.currentTarget.getBoundingClientRect();
    const items: MenuItem[] = [{ label: t('settings.sessions.renameSession'), onClick: () => setRenaming(true) }];
    if (row.isCurrentDevice) items.push({ label: t('auth.signOut'), danger: true, onClick: actions.signOut });
    else items.push({ label: t('settings.sessions.remove'), danger: true, onClick: () => actions.remove(row) });
    menu.open(items, { x: box.left, y: box.top, width: box.width, height: box.height }, 'bottom-end');
  };

  return (
    <li className="hv-session" data-testid="session-row" data-device-id={row.deviceId} aria-busy={busy || undefined}>
      <div className="hv-session-head">
        {onSelect && (
          <input
            type="checkbox"
            className="hv-session-select"
            checked={!!selected}
            disabled={disabled}
            aria-label={row.displayName}
            onChange={(event) => onSelect(event.target.checked)}
          />
        )}
        <button
          type="button"
          className="hv-session-toggle"
          aria-expanded={open}
          aria-label={open ? t('settings.sessions.hideDetails') : t('settings.sessions.showDetails')}
          onClick={() => setOpen(!open)}
        >
          {open ? <IconChevronDown size={16} aria-hidden="true" /> : <IconChevronRight size={16} aria-hidden="true" />}
        </button>
        <span className="hv-session-name" title={row.displayName}>
          {row.displayName}
        </span>
        <TrustMark verified={row.isVerified} />
        <span className="hv-session-spacer" />
        {!row.isCurrentDevice && row.isVerified === false && (
          <Button variant="secondary" size="sm" disabled={disabled} onClick={() => actions.verify(row)}>
            {t('settings.sessions.verify')}
          </Button>
        )}
        {busy ? (
          <span className="hv-session-busy" role="status" aria-label={t('common.loading')}>
            <Spinner size={16} />
          </span>
        ) : (
          <IconButton label={t('common.more')} size="sm" disabled={disabled} onClick={openMenu}>
            <IconDots size={16} aria-hidden="true" />
          </IconButton>
        )}
      </div>
      {renaming && <RenameField row={row} onDone={() => setRenaming(false)} save={(name) => actions.rename(row, name)} />}
      {open && (
        <dl className="hv-session-details">
          <dt>{t('settings.sessions.lastActivity')}</dt>
          <dd>{lastActivityText(row.lastSeenTs, i18n.language)}</dd>
          <dt>{t('settings.sessions.deviceId')}</dt>
          <dd className="hv-session-id">{row.deviceId}</dd>
          <dt>{t('settings.sessions.ipAddress')}</dt>
          <dd>{row.lastSeenIp ?? '—'}</dd>
        </dl>
      )}
    </li>
  );
}
