import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';

import type { PickerEntry } from '../desktop/desktop_picker';
import { Button, Dialog, Spinner, Switch } from '../kit';
import { classNames } from '../kit/class_names';
import { IconAlertCircle, IconDeviceDesktop } from '../kit/icons';
import { readScreenAudioPreference, writeScreenAudioPreference } from './screen_audio_preference';
import './desktop_source_picker.css';

type SourceKind = 'screen' | 'window';
const KINDS: readonly SourceKind[] = ['screen', 'window'];

type Sources = { state: 'loading' } | { state: 'failed' } | { state: 'ready'; entries: PickerEntry[] };

const kindOf = (entry: PickerEntry): SourceKind | null =>
  entry.id.startsWith('screen:') ? 'screen' : entry.id.startsWith('window:') ? 'window' : null;

/** The dialog that asks which screen or window to share, mounted once. It opens whenever a
 * screen share asks the shell's picker for a source, and answers that request: the chosen
 * source, or null when closed without one. */
export function DesktopSourcePicker() {
  const { t } = useTranslation();
  const api = typeof window === 'undefined' ? undefined : window.desktopAPI;
  const [open, setOpen] = useState(false);
  const [kind, setKind] = useState<SourceKind>('screen');
  const [selected, setSelected] = useState<string | null>(null);
  const [sources, setSources] = useState<Sources>({ state: 'loading' });
  const [audioSupported, setAudioSupported] = useState(false);
  const [shareAudio, setShareAudio] = useState(readScreenAudioPreference);
  // Only the newest load may fill the list: a slow earlier one must not overwrite it.
  const loadNumber = useRef(0);

  const load = useCallback(() => {
    if (!api) return;
    const number = ++loadNumber.current;
    setSources({ state: 'loading' });
    api.getDesktopSources({ thumbnailSize: { width: 320, height: 180 } }).then(
      (entries) => {
        if (number === loadNumber.current) setSources({ state: 'ready', entries });
      },
      () => {
        if (number === loadNumber.current) setSources({ state: 'failed' });
      },
    );
  }, [api]);

  useEffect(() => {
    if (!api?.onOpenDesktopPicker || !api.getDesktopSources) return;
    return api.onOpenDesktopPicker(() => {
      setSelected(null);
      setKind('screen');
      setShareAudio(readScreenAudioPreference());
      setOpen(true);
      setAudioSupported(false);
      api.screenShareAudioSupported().then(setAudioSupported, () => setAudioSupported(false));
      load();
    });
  }, [api, load]);

  if (!api?.selectDesktopSource) return null;

  const entries = sources.state === 'ready' ? sources.entries.filter((entry) => kindOf(entry) === kind) : [];
  const chosen = sources.state === 'ready' ? sources.entries.find((entry) => entry.id === selected) : undefined;

  const answer = (entry: PickerEntry | undefined) => {
    setOpen(false);
    api.selectDesktopSource(entry ? { id: entry.id, name: entry.name, audio: shareAudio && audioSupported } : null);
  };
  const changeAudio = (share: boolean) => {
    setShareAudio(share);
    writeScreenAudioPreference(share);
  };
  // Arrow keys move between the two tabs, as in any tab list.
  const onTabKey = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return;
    event.preventDefault();
    const next = KINDS[(KINDS.indexOf(kind) + 1) % KINDS.length];
    setKind(next);
    event.currentTarget.parentElement?.querySelector<HTMLButtonElement>(`[data-kind="${next}"]`)?.focus();
  };

  return (
    <Dialog
      open={open}
      onClose={() => answer(undefined)}
      title={t('desktopPicker.title')}
      titleIcon={<IconDeviceDesktop size={18} />}
      size="lg"
      className="hv-source-picker"
      footer={
        <div className="hv-source-picker-footer">
          {audioSupported && (
            <label className="hv-source-picker-audio">
              <Switch checked={shareAudio} onChange={changeAudio} label={t('desktopPicker.shareAudio')} size="sm" />
              <span aria-hidden="true">{t('desktopPicker.shareAudio')}</span>
            </label>
          )}
          <span className="hv-source-picker-spacer" />
          <Button variant="secondary" onClick={() => answer(undefined)}>
            {t('common.cancel')}
          </Button>
          <Button disabled={!chosen} onClick={() => answer(chosen)}>
            {t('desktopPicker.share')}
          </Button>
        </div>
      }
    >
      <div className="hv-source-picker-tabs" role="tablist">
        {KINDS.map((each) => (
          <button
            key={each}
            type="button"
            role="tab"
            data-kind={each}
            aria-selected={kind === each}
            tabIndex={kind === each ? 0 : -1}
            className={classNames('hv-source-picker-tab', kind === each && 'hv-source-picker-tab-active')}
            onClick={() => setKind(each)}
            onKeyDown={onTabKey}
          >
            {t(each === 'screen' ? 'desktopPicker.screens' : 'desktopPicker.windows')}
          </button>
        ))}
      </div>
      <div className="hv-source-picker-body" role="tabpanel">
        {sources.state === 'loading' && (
          <div className="hv-source-picker-note" role="status">
            <Spinner size={20} />
            <span>{t('common.loading')}</span>
          </div>
        )}
        {sources.state === 'failed' && (
          <div className="hv-source-picker-note" role="alert">
            <IconAlertCircle size={20} />
            <span>{t('desktopPicker.loadFailed')}</span>
            <Button variant="secondary" size="sm" onClick={load}>
              {t('common.retry')}
            </Button>
          </div>
        )}
        {sources.state === 'ready' && entries.length === 0 && (
          <div className="hv-source-picker-note">
            <span>{t(kind === 'screen' ? 'desktopPicker.noScreens' : 'desktopPicker.noWindows')}</span>
          </div>
        )}
        {entries.length > 0 && (
          <div className="hv-source-picker-grid" role="listbox" aria-label={t('desktopPicker.title')}>
            {entries.map((entry) => (
              <button
                key={entry.id}
                type="button"
                role="option"
                aria-selected={entry.id === selected}
                className={classNames('hv-source-picker-entry', entry.id === selected && 'hv-source-picker-entry-selected')}
                onClick={() => setSelected(entry.id)}
                onDoubleClick={() => answer(entry)}
                onKeyDown={(event) => {
                  if (event.key === 'Enter' && entry.id === selected) {
                    event.preventDefault();
                    answer(entry);
                  }
                }}
              >
                <span className="hv-source-picker-thumbnail">
                  {entry.thumbnail.dataUrl && <img src={entry.thumbnail.dataUrl} alt="" draggable={false} />}
                </span>
                <span className="hv-source-picker-name" title={entry.name}>
                  {entry.name}
                </span>
              </button>
            ))}
          </div>
        )}
      </div>
    </Dialog>
  );
}
