/** An editable shortcut: shows its keys; a click listens for new ones. */
import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { displayKeybind, parseKeybind, type Modifier } from '../../app/keybind';
import { Button } from '../../kit/Button';
import { classNames } from '../../kit/class_names';
import { recordKey } from './shortcut_recorder';

interface ShortcutRecorderProps {
  name: string;
  value: string;
  defaultValue: string;
  apple: boolean;
  onChange(text: string): void;
}

function Keys({ keys }: { keys: string[] }) {
  return (
    <span className="hv-pref-keys">
      {keys.map((key, i) => (
        <kbd key={i} className="hv-kbd">
          {key}
        </kbd>
      ))}
    </span>
  );
}

/** Listens to every key in the capture phase and swallows it, so nothing else in the window
 * acts on the keys being recorded (Escape does not close the dialog either). */
function useRecording(active: boolean, onHeld: (held: Modifier[]) => void, onDone: (text: string | null) => void) {
  useEffect(() => {
    if (!active) return;
    const onKey = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopPropagation();
      const step = recordKey({
        type: event.type === 'keyup' ? 'keyup' : 'keydown',
        code: event.code,
        repeat: event.repeat,
        ctrlKey: event.ctrlKey,
        altKey: event.altKey,
        shiftKey: event.shiftKey,
        metaKey: event.metaKey,
      });
      if (step.kind === 'cancel') onDone(null);
      else if (step.kind === 'held') onHeld(step.modifiers);
      else if (step.kind === 'bind') onDone(step.text);
    };
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('keyup', onKey, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('keyup', onKey, true);
    };
  }, [active, onHeld, onDone]);
}

export function ShortcutRecorder({ name, value, defaultValue, apple, onChange }: ShortcutRecorderProps) {
  const { t } = useTranslation();
  const [recording, setRecording] = useState(false);
  const [held, setHeld] = useState<Modifier[]>([]);
  const stop = () => {
    setRecording(false);
    setHeld([]);
  };
  // The latest change handler, without restarting the listening when it changes.
  const latestChange = useRef(onChange);
  latestChange.current = onChange;
  const done = useCallback((text: string | null) => {
    setRecording(false);
    setHeld([]);
    if (text !== null) latestChange.current(text);
  }, []);
  useRecording(recording, setHeld, done);

  const shown = recording
    ? held.length > 0
      ? displayKeybind({ modifiers: held, code: '' }, apple).slice(0, -1)
      : null
    : displayKeybind(parseKeybind(value), apple);

  return (
    <span className="hv-pref-shortcut">
      <button
        type="button"
        className={classNames('hv-pref-shortcut-button', 'keybind-input', recording && 'hv-pref-shortcut-recording')}
        aria-label={t('settings.keybinds.changeShortcut', { name })}
        aria-pressed={recording}
        data-shortcut={value}
        onClick={() => (recording ? stop() : setRecording(true))}
      >
        {shown && shown.length > 0 ? (
          <Keys keys={shown} />
        ) : (
          <span className="hv-pref-shortcut-unset">
            {recording ? t('settings.keybinds.pressAKey') : t('settings.keybinds.clickToSet')}
          </span>
        )}
      </button>
      {recording ? (
        <span className="hv-pref-note">{t('settings.keybinds.escToCancel')}</span>
      ) : (
        <>
          <Button variant="ghost" size="sm" disabled={value === defaultValue} onClick={() => onChange(defaultValue)}>
            {t('settings.keybinds.resetDefault')}
          </Button>
          {value !== '' && (
            <Button variant="ghost" size="sm" onClick={() => onChange('')}>
              {t('common.clear')}
            </Button>
          )}
        </>
      )}
    </span>
  );
}
