/** The widget editor of the settings (developer mode): a widget's name and its state event as
 * JSON; saving writes the chosen entry's content as the room's widget state. */
import { useId, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { Button } from '../kit/Button';
import { Dialog } from '../kit/Dialog';
import { IconCheck } from '../kit/icons';
import { Input, TextArea } from '../kit/Input';
import { checkWidgetJson, contentToSave, widgetEntry } from './widget_editor';

export interface WidgetEditorModalProps {
  /** The edited widget's state key; null for a new widget (its key is the JSON's first). */
  stateKey: string | null;
  initialName: string;
  initialText: string;
  save(stateKey: string, content: Record<string, unknown>): Promise<void>;
  onClose(): void;
}

export function WidgetEditorModal({ stateKey, initialName, initialText, save, onClose }: WidgetEditorModalProps) {
  const { t } = useTranslation();
  const ids = useId();
  const [name, setName] = useState(initialName);
  const [text, setText] = useState(initialText);
  const [busy, setBusy] = useState(false);
  const check = checkWidgetJson(text);
  const entry = check.ok ? widgetEntry(check.value, stateKey) : null;
  const problem = check.ok
    ? null
    : check.problem === 'parse'
      ? check.message
      : check.problem === 'empty'
        ? t('room.settings.widgets.jsonCannotEmpty')
        : t('room.settings.widgets.mustBeJsonObject');
  const ready = name.trim() !== '' && entry !== null && !busy;

  const submit = async () => {
    if (!entry || !ready) return;
    setBusy(true);
    try {
      await save(entry.stateKey, contentToSave(entry.content, name));
      onClose();
    } catch {
      // Shown by the action; the editor keeps what was typed.
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog
      open
      layer={1}
      onClose={onClose}
      title={stateKey === null ? t('room.settings.widgets.addCustomWidget') : t('room.settings.widgets.editWidgetTitle')}
      size="lg"
      className="hv-rs-widget-editor"
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            {t('common.cancel')}
          </Button>
          <Button disabled={!ready} loading={busy} onClick={() => void submit()}>
            {t('common.save')}
          </Button>
        </>
      }
    >
      <Input id={`${ids}-name`} label={t('room.settings.widgets.widgetName')} value={name} disabled={busy} onChange={(event) => setName(event.target.value)} />
      <TextArea
        id={`${ids}-json`}
        className="hv-rs-json"
        label={t('room.settings.widgets.widgetDataJson')}
        helper={t('room.settings.widgets.widgetDataHint')}
        error={problem ?? undefined}
        rows={14}
        spellCheck={false}
        value={text}
        disabled={busy}
        onChange={(event) => setText(event.target.value)}
      />
      {check.ok && (
        <p className="hv-rs-valid" role="status">
          <IconCheck size={14} aria-hidden="true" /> {t('room.settings.widgets.validJson')}
        </p>
      )}
    </Dialog>
  );
}
