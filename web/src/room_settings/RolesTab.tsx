/** The roles-and-permissions page: one row per power, each with the role whose level it
 * needs; changed rows are saved together. */
import { useEffect, useId, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { Button } from '../kit/Button';
import { Input } from '../kit/Input';
import { Select } from '../kit/Select';
import { applyChanges, groupsFor, levelChoices, roleLabel, rowValue, type PowerContent, type PowerRow } from './power_matrix';

export interface RolesTabProps {
  isSpace: boolean;
  content: PowerContent;
  ownLevel: number;
  mayChange: boolean;
  /** Sends the new content (after the user confirmed); rejects with the failure. */
  save(content: PowerContent): Promise<void>;
}

const CUSTOM = 'custom';

export function RolesTab({ isSpace, content, ownLevel, mayChange, save }: RolesTabProps) {
  const { t } = useTranslation();
  const groups = useMemo(() => groupsFor(isSpace), [isSpace]);
  const rows = useMemo(() => groups.flatMap((group) => group.rows), [groups]);
  const choices = useMemo(() => levelChoices(content), [content]);
  const [changes, setChanges] = useState<ReadonlyMap<string, number>>(new Map());
  const [saving, setSaving] = useState(false);
  // New content from the server drops the changes that now hold anyway.
  useEffect(() => {
    setChanges((current) => {
      const kept = new Map([...current].filter(([key, value]) => rows.find((row) => row.key === key && rowValue(content, row) !== value)));
      return kept.size === current.size ? current : kept;
    });
  }, [content, rows]);

  const tooHigh = [...changes.values()].some((value) => value > ownLevel);
  const change = (row: PowerRow, value: number) => {
    setChanges((current) => {
      const next = new Map(current);
      if (value === rowValue(content, row)) next.delete(row.key);
      else next.set(row.key, value);
      return next;
    });
  };
  const submit = async () => {
    setSaving(true);
    try {
      await save(applyChanges(content, rows, changes));
      setChanges(new Map());
    } catch {
      // Shown by the action; the changes stay for another try.
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="hv-rs-page">
      {!mayChange && <p className="hv-rs-note">{t('room.settings.permissions.readOnly')}</p>}
      {groups.map((group) => (
        <section key={group.title} className="hv-rs-section">
          <h3 className="hv-rs-heading">{t(`roomSettings.roles.groups.${group.title}`)}</h3>
          <div className="hv-rs-matrix">
            {group.rows.map((row) => (
              <LevelRow
                key={row.key}
                row={row}
                label={t(`roomSettings.roles.rows.${row.label}`)}
                value={changes.get(row.key) ?? rowValue(content, row)}
                choices={choices}
                disabled={!mayChange || saving}
                onChange={(value) => change(row, value)}
              />
            ))}
          </div>
        </section>
      ))}
      {mayChange && (
        <div className="hv-rs-sticky-actions">
          <Button variant="secondary" disabled={changes.size === 0 || saving} onClick={() => setChanges(new Map())}>
            {t('room.settings.permissions.discard')}
          </Button>
          <Button disabled={changes.size === 0 || tooHigh || saving} loading={saving} onClick={() => void submit()}>
            {t('common.save')}
          </Button>
        </div>
      )}
    </div>
  );
}

interface LevelRowProps {
  row: PowerRow;
  label: string;
  value: number;
  choices: number[];
  disabled: boolean;
  onChange(value: number): void;
}

function LevelRow({ row, label, value, choices, disabled, onChange }: LevelRowProps) {
  const { t } = useTranslation();
  const id = useId();
  const listed = choices.includes(value);
  const [custom, setCustom] = useState(!listed);
  const [draft, setDraft] = useState(String(value));
  useEffect(() => {
    setDraft(String(value));
    if (!choices.includes(value)) setCustom(true);
  }, [value, choices]);
  const valid = /^\d+$/.test(draft.trim());
  const options = [
    ...choices.map((level) => ({ value: String(level), label: roleLabel(level, t) })),
    { value: CUSTOM, label: t('room.settings.permissions.custom') },
  ];
  return (
    <div className="hv-rs-matrix-row" data-power-row={row.key}>
      <span className="hv-rs-matrix-label" id={`${id}-label`}>
        {label}
      </span>
      <span className="hv-rs-matrix-value">
        {custom && (
          <Input
            id={`${id}-custom`}
            className="hv-rs-level-input"
            aria-label={t('room.settings.permissions.customLevel', { row: label })}
            inputMode="numeric"
            value={draft}
            disabled={disabled}
            error={valid ? undefined : ' '}
            onChange={(event) => {
              setDraft(event.target.value);
              if (/^\d+$/.test(event.target.value.trim())) onChange(Number(event.target.value.trim()));
            }}
          />
        )}
        <Select
          label={label}
          value={custom ? CUSTOM : String(value)}
          options={options}
          disabled={disabled}
          onChange={(choice) => {
            if (choice === CUSTOM) {
              setCustom(true);
              return;
            }
            setCustom(false);
            onChange(Number(choice));
          }}
        />
      </span>
    </div>
  );
}
