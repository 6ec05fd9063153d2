/** The account-data explorer: the account's event types, and an editor for one of them. */
import { useQuery } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { errorText } from '../../feedback';
import { useClient } from '../../hooks/use_client';
import { Button } from '../../kit/Button';
import { IconChevronDown, IconChevronRight } from '../../kit/icons';
import { Input, TextArea } from '../../kit/Input';
import { Spinner } from '../../kit/Spinner';
import { checkAccountDataContent, contentText } from './account_data_content';

/** What the editor edits: an existing type, or a new one (type null). */
type Editing = { type: string | null };

interface EditorProps {
  editing: Editing;
  onSaved(type: string): void;
  onClose(): void;
}

function AccountDataEditor({ editing, onSaved, onClose }: EditorProps) {
  const { t } = useTranslation();
  const client = useClient();
  const [type, setType] = useState(editing.type ?? '');
  const [original, setOriginal] = useState<string | null>(editing.type ? null : '{}');
  const [text, setText] = useState('{}');
  const [outcome, setOutcome] = useState<{ ok: boolean; text: string } | null>(null);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (!editing.type) return;
    let live = true;
    client.accountData<unknown>(editing.type).then(
      (content: unknown) => {
        if (!live) return;
        setOriginal(contentText(content));
        setText(contentText(content));
      },
      (error: unknown) => live && setOutcome({ ok: false, text: errorText(error) }),
    );
    return () => {
      live = false;
    };
  }, [client, editing.type]);

  const check = checkAccountDataContent(text);
  const checkError = check.ok ? null : check.notObject ? t('settings.developer.accountDataNotObject') : check.message;
  const chosenType = type.trim();
  const canSave =
    check.ok && chosenType !== '' && original !== null && (editing.type === null || text !== original) && !saving;

  const save = async () => {
    if (!check.ok) return;
    setSaving(true);
    setOutcome(null);
    try {
      await client.setAccountData(chosenType, check.content);
      setOriginal(text);
      setOutcome({ ok: true, text: t('settings.developer.accountDataSaved') });
      onSaved(chosenType);
    } catch (error) {
      setOutcome({ ok: false, text: t('settings.developer.accountDataSaveFailed', { error: errorText(error) }) });
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="hv-pref-editor" data-testid="account-data-editor">
      {editing.type === null ? (
        <Input
          label={t('settings.developer.accountDataType')}
          placeholder="org.example.setting"
          value={type}
          onChange={(event) => setType(event.target.value)}
        />
      ) : (
        <code className="hv-pref-mono">{editing.type}</code>
      )}
      {original === null && !outcome ? (
        <Spinner />
      ) : (
        <TextArea
          label={t('settings.developer.accountDataContent')}
          value={text}
          spellCheck={false}
          error={checkError ?? undefined}
          onChange={(event) => {
            setText(event.target.value);
            setOutcome(null);
          }}
        />
      )}
      {outcome && (
        <p className={outcome.ok ? 'hv-pref-success' : 'hv-pref-error'} role={outcome.ok ? 'status' : 'alert'}>
          {outcome.text}
        </p>
      )}
      <div className="hv-pref-actions">
        <Button variant="secondary" onClick={onClose}>
          {t('common.back')}
        </Button>
        <Button disabled={!canSave} loading={saving} onClick={() => void save()}>
          {t('common.save')}
        </Button>
      </div>
    </div>
  );
}

/** The types the server lists, with those saved here since (the list may lag behind a write
 * until the next sync brings it). */
function AccountDataTypes({ saved, onEdit }: { saved: ReadonlySet<string>; onEdit(editing: Editing): void }) {
  const { t } = useTranslation();
  const client = useClient();
  const listed = useQuery({
    queryKey: ['accountDataTypes'],
    queryFn: () => client.accountDataTypes<string[]>(),
    staleTime: 0,
  });
  if (listed.isPending) return <Spinner />;
  if (listed.isError) return <p className="hv-pref-error">{errorText(listed.error)}</p>;
  const types = { data: [...new Set([...listed.data, ...saved])].sort() };
  return (
    <>
      <div className="hv-pref-row-between">
        <span className="hv-pref-note">{t('settings.developer.accountDataCount', { count: types.data.length })}</span>
        <Button variant="secondary" size="sm" onClick={() => onEdit({ type: null })}>
          {t('settings.developer.accountDataAdd')}
        </Button>
      </div>
      {types.data.length === 0 ? (
        <p className="hv-pref-empty">{t('settings.developer.accountDataEmpty')}</p>
      ) : (
        <ul className="hv-pref-types" data-testid="account-data-types">
          {types.data.map((type) => (
            <li key={type}>
              <button type="button" className="hv-pref-type" onClick={() => onEdit({ type })}>
                {type}
              </button>
            </li>
          ))}
        </ul>
      )}
    </>
  );
}

export function AccountDataExplorer() {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const [editing, setEditing] = useState<Editing | null>(null);
  const [saved, setSaved] = useState<ReadonlySet<string>>(new Set());
  return (
    <section className="hv-us-section">
      <button type="button" className="hv-pref-collapse" aria-expanded={open} onClick={() => setOpen(!open)}>
        <span className="hv-us-section-title">{t('settings.developer.accountData')}</span>
        {open ? <IconChevronDown size={16} /> : <IconChevronRight size={16} />}
      </button>
      {open &&
        (editing ? (
          <AccountDataEditor
            key={editing.type ?? ''}
            editing={editing}
            onSaved={(type) => setSaved((before) => new Set(before).add(type))}
            onClose={() => setEditing(null)}
          />
        ) : (
          <AccountDataTypes saved={saved} onEdit={setEditing} />
        ))}
    </section>
  );
}
