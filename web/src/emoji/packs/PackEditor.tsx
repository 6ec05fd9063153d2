/** The editor of one image pack, shared by the room's packs and the personal pack: its name,
 * icon, attribution and usage, and its images with their shortcodes. Read-only without the
 * permission to change the pack. */
import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { errorText, useToast } from '../../feedback';
import { useClient } from '../../hooks/use_client';
import { Button } from '../../kit/Button';
import { Dialog } from '../../kit/Dialog';
import { IconButton } from '../../kit/IconButton';
import { IconPhoto, IconPlus, IconTrash } from '../../kit/icons';
import { Input } from '../../kit/Input';
import { Spinner } from '../../kit/Spinner';
import { PackImageView } from '../PackImageView';
import { checkShortcode, renameImage, shortcodeForFile, type EditedPack, type UsageChoice } from './pack_content';
import { isAcceptedImage, namedFiles, uploadImage } from './pack_upload';
import './packs.css';
import { useReturnFocus } from './use_return_focus';

export interface PackEditorProps {
  title: string;
  initial: EditedPack;
  readOnly: boolean;
  /** The personal pack keeps no icon and no attribution. */
  withIconAndAttribution: boolean;
  save(pack: EditedPack): Promise<void>;
  onClose(): void;
}

const ACCEPT = 'image/png,image/jpeg,image/gif,image/webp,image/apng';
const USAGES: readonly { value: UsageChoice; label: 'room.settings.emojis.usageEmoji' | 'room.settings.emojis.usageSticker' | 'room.settings.emojis.usageBoth' }[] = [
  { value: 'emoticon', label: 'room.settings.emojis.usageEmoji' },
  { value: 'sticker', label: 'room.settings.emojis.usageSticker' },
  { value: 'both', label: 'room.settings.emojis.usageBoth' },
];

function ShortcodeLabel({ shortcode, readOnly, taken, rename }: { shortcode: string; readOnly: boolean; taken: ReadonlySet<string>; rename(to: string): void }) {
  const { t } = useTranslation();
  const [editing, setEditing] = useState(false);
  const [value, setValue] = useState(shortcode);
  const [problem, setProblem] = useState<string | null>(null);
  if (!editing) {
    return readOnly ? (
      <span className="hv-pe-code">:{shortcode}:</span>
    ) : (
      <button type="button" className="hv-pe-code hv-pe-code-button" aria-label={t('room.settings.emojis.editShortcode', { shortcode })} onClick={() => (setValue(shortcode), setProblem(null), setEditing(true))}>
        :{shortcode}:
      </button>
    );
  }
  const apply = () => {
    const to = value.trim();
    const check = checkShortcode(shortcode, to, taken);
    if (check === 'unchanged') return setEditing(false);
    if (check !== 'ok') return setProblem(t(check === 'invalid' ? 'room.settings.emojis.shortcodeInvalid' : 'room.settings.emojis.shortcodeTaken'));
    rename(to);
    setEditing(false);
  };
  return (
    <span className="hv-pe-code-edit">
      <input
        autoFocus
        className="hv-pe-code-input"
        value={value}
        aria-label={t('room.settings.emojis.editShortcode', { shortcode })}
        aria-invalid={problem !== null}
        onChange={(event) => (setValue(event.target.value), setProblem(null))}
        onBlur={apply}
        onKeyDown={(event) => {
          if (event.key === 'Enter') {
            event.preventDefault();
            apply();
          } else if (event.key === 'Escape') {
            event.preventDefault();
            event.stopPropagation();
            setEditing(false);
          }
        }}
      />
      {problem && (
        <span className="hv-pe-code-problem" role="alert">
          {problem}
        </span>
      )}
    </span>
  );
}

export function PackEditor({ title, initial, readOnly, withIconAndAttribution, save, onClose }: PackEditorProps) {
  const { t } = useTranslation();
  const client = useClient();
  const toast = useToast();
  useReturnFocus();
  const [pack, setPack] = useState(initial);
  const [uploading, setUploading] = useState(0);
  const [saving, setSaving] = useState(false);
  const imagesInput = useRef<HTMLInputElement>(null);
  const iconInput = useRef<HTMLInputElement>(null);
  const taken = new Set(Object.keys(pack.images));
  const entries = Object.entries(pack.images);

  const addImages = async (files: File[]) => {
    const { accepted, skipped } = namedFiles(files, taken);
    if (accepted.length === 0) {
      toast.error(t('room.settings.emojis.unsupportedFormat'));
      return;
    }
    if (skipped > 0) toast.info(t('room.settings.emojis.someSkipped', { count: skipped }));
    setUploading((count) => count + accepted.length);
    try {
      const uploaded = await Promise.all(accepted.map(async ({ file, shortcode }) => [shortcode, await uploadImage(client, file)] as const));
      setPack((current) => {
        const images = { ...current.images };
        // A batch added meanwhile may have taken a name; the later image then gets the next one.
        for (const [shortcode, image] of uploaded) images[images[shortcode] ? shortcodeForFile(shortcode, new Set(Object.keys(images))) : shortcode] = image;
        return { ...current, images };
      });
    } catch (error) {
      toast.error(t('common.saveFailed', { error: errorText(error) }));
    } finally {
      setUploading((count) => count - accepted.length);
    }
  };

  const setIcon = async (file: File) => {
    if (!isAcceptedImage(file)) {
      toast.error(t('room.settings.emojis.unsupportedFormat'));
      return;
    }
    setUploading((count) => count + 1);
    try {
      const url = await client.uploadMedia<string>(new Uint8Array(await file.arrayBuffer()), file.type);
      setPack((current) => ({ ...current, avatarUrl: url }));
    } catch (error) {
      toast.error(t('common.saveFailed', { error: errorText(error) }));
    } finally {
      setUploading((count) => count - 1);
    }
  };

  const submit = async () => {
    setSaving(true);
    try {
      await save(pack);
      onClose();
    } catch (error) {
      toast.error(t('common.saveFailed', { error: errorText(error) }));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog
      open
      layer={1}
      onClose={onClose}
      title={title}
      size="lg"
      className="hv-pe-dialog"
      footer={
        readOnly ? (
          <Button variant="secondary" onClick={onClose}>
            {t('common.close')}
          </Button>
        ) : (
          <>
            <Button variant="secondary" onClick={onClose}>
              {t('common.cancel')}
            </Button>
            <Button onClick={() => void submit()} disabled={saving || uploading > 0 || pack.displayName.trim() === ''}>
              {t('common.save')}
            </Button>
          </>
        )
      }
    >
      <div className="hv-pe" data-testid="pack-editor">
        <div className="hv-pe-head">
          {withIconAndAttribution && (
            <div className="hv-pe-icon-field">
              <button
                type="button"
                className="hv-pe-icon"
                disabled={readOnly}
                aria-label={t('room.settings.emojis.packIcon')}
                title={t('room.settings.emojis.packIcon')}
                onClick={() => iconInput.current?.click()}
              >
                {pack.avatarUrl ? <PackImageView url={pack.avatarUrl} alt={t('room.settings.emojis.packIcon')} /> : <IconPhoto size={28} aria-hidden="true" />}
              </button>
              {pack.avatarUrl && !readOnly ? (
                <button type="button" className="hv-pe-link" onClick={() => setPack((current) => ({ ...current, avatarUrl: null }))}>
                  {t('room.settings.emojis.removeIcon')}
                </button>
              ) : (
                <span className="hv-pe-icon-caption">{t('room.settings.emojis.packIcon')}</span>
              )}
              <input ref={iconInput} type="file" accept={ACCEPT} hidden onChange={(event) => (event.target.files?.[0] && void setIcon(event.target.files[0]), (event.target.value = ''))} />
            </div>
          )}
          <div className="hv-pe-fields">
            <Input
              label={t('room.settings.emojis.packName')}
              placeholder={t('room.settings.emojis.packNamePlaceholder')}
              value={pack.displayName}
              disabled={readOnly}
              required
              onChange={(event) => setPack((current) => ({ ...current, displayName: event.target.value }))}
            />
            {withIconAndAttribution && (
              <Input
                label={t('room.settings.emojis.attribution')}
                placeholder={t('room.settings.emojis.attributionPlaceholder')}
                value={pack.attribution}
                disabled={readOnly}
                onChange={(event) => setPack((current) => ({ ...current, attribution: event.target.value }))}
              />
            )}
          </div>
        </div>
        <fieldset className="hv-pe-usage" disabled={readOnly}>
          <legend className="hv-rs-label">{t('room.settings.emojis.usage')}</legend>
          <div className="hv-pe-usage-options">
            {USAGES.map(({ value, label }) => (
              <label key={value} className="hv-pe-usage-option">
                <input type="radio" name="pack-usage" value={value} checked={pack.usage === value} onChange={() => setPack((current) => ({ ...current, usage: value }))} />
                {t(label)}
              </label>
            ))}
          </div>
        </fieldset>
        <section className="hv-pe-images">
          <div className="hv-pe-images-head">
            <h4 className="hv-pe-images-title">
              {t('room.settings.emojis.images')} <span className="hv-rs-count">{entries.length}</span>
            </h4>
            {uploading > 0 && (
              <span className="hv-pe-uploading" role="status">
                <Spinner /> {t('attachment.uploading')}
              </span>
            )}
            {!readOnly && (
              <Button variant="secondary" size="sm" onClick={() => imagesInput.current?.click()}>
                <IconPlus size={16} aria-hidden="true" /> {t('room.settings.emojis.addImages')}
              </Button>
            )}
            <input
              ref={imagesInput}
              type="file"
              accept={ACCEPT}
              multiple
              hidden
              data-testid="pack-images-input"
              onChange={(event) => {
                const files = [...(event.target.files ?? [])];
                event.target.value = '';
                if (files.length > 0) void addImages(files);
              }}
            />
          </div>
          {entries.length === 0 ? (
            <p className="hv-rs-note">{t('room.settings.emojis.noImages')}</p>
          ) : (
            <ul className="hv-pe-grid">
              {entries.map(([shortcode, image]) => (
                <li key={shortcode} className="hv-pe-image">
                  <PackImageView url={image.url} alt={`:${shortcode}:`} />
                  <ShortcodeLabel
                    shortcode={shortcode}
                    readOnly={readOnly}
                    taken={taken}
                    rename={(to) => setPack((current) => ({ ...current, images: renameImage(current.images, shortcode, to) }))}
                  />
                  {!readOnly && (
                    <IconButton
                      className="hv-pe-remove"
                      size="sm"
                      label={t('room.settings.emojis.removeImage', { shortcode })}
                      onClick={() =>
                        setPack((current) => {
                          const images = { ...current.images };
                          delete images[shortcode];
                          return { ...current, images };
                        })
                      }
                    >
                      <IconTrash size={14} aria-hidden="true" />
                    </IconButton>
                  )}
                </li>
              ))}
            </ul>
          )}
        </section>
      </div>
    </Dialog>
  );
}
