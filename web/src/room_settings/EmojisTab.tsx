/** The room's "Emojis & Stickers" page: its image packs, each to edit or delete, and a new
 * pack. Changing them needs the permission to send the room's pack state. */
import { useState } from 'react';
import { useTranslation } from 'react-i18next';

import { errorText, useConfirm, useToast } from '../feedback';
import { Button } from '../kit/Button';
import { Dialog } from '../kit/Dialog';
import { IconButton } from '../kit/IconButton';
import { IconPencil, IconPlus, IconTrash } from '../kit/icons';
import { Input } from '../kit/Input';
import { Spinner } from '../kit/Spinner';
import { DELETED_PACK_CONTENT, editedPack, newPackContent, roomPackContent, type StoredPack } from '../emoji/packs/pack_content';
import { PackEditor } from '../emoji/packs/PackEditor';
import { PackThumb } from '../emoji/packs/PackThumb';
import { useRoomPacks } from '../emoji/packs/use_room_packs';
import '../emoji/packs/packs.css';
import { useReturnFocus } from '../emoji/packs/use_return_focus';

export interface EmojisTabProps {
  roomId: string;
  mayManage: boolean;
}

function NewPackDialog({ create, onClose }: { create(name: string): Promise<void>; onClose(): void }) {
  const { t } = useTranslation();
  useReturnFocus();
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);
  const submit = async () => {
    if (!name.trim() || busy) return;
    setBusy(true);
    try {
      await create(name);
      onClose();
    } catch {
      setBusy(false);
    }
  };
  return (
    <Dialog
      open
      layer={1}
      onClose={onClose}
      title={t('room.settings.emojis.newPack')}
      size="sm"
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            {t('common.cancel')}
          </Button>
          <Button disabled={!name.trim() || busy} onClick={() => void submit()}>
            {t('room.settings.emojis.createPack')}
          </Button>
        </>
      }
    >
      <form onSubmit={(event) => (event.preventDefault(), void submit())}>
        <Input autoFocus label={t('room.settings.emojis.packName')} placeholder={t('room.settings.emojis.packNamePlaceholder')} value={name} onChange={(event) => setName(event.target.value)} />
      </form>
    </Dialog>
  );
}

export function EmojisTab({ roomId, mayManage }: EmojisTabProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const confirm = useConfirm();
  const { packs, write } = useRoomPacks(roomId);
  const [editing, setEditing] = useState<StoredPack | null>(null);
  const [creating, setCreating] = useState(false);

  const create = async (name: string) => {
    try {
      await write(crypto.randomUUID(), newPackContent(name));
    } catch (error) {
      toast.error(t('room.settings.emojis.createFailed', { error: errorText(error) }));
      throw error;
    }
  };

  const remove = async (pack: StoredPack) => {
    const yes = await confirm({
      title: t('room.settings.emojis.deletePack'),
      message: t('room.settings.emojis.deletePackConfirm', { name: pack.displayName }),
      confirmLabel: t('common.delete'),
      danger: true,
    });
    if (!yes) return;
    await write(pack.stateKey, DELETED_PACK_CONTENT).catch((error) => toast.error(t('common.saveFailed', { error: errorText(error) })));
  };

  return (
    <div className="hv-rs-page" data-testid="room-emojis-tab">
      <section className="hv-rs-section">
        <div className="hv-pack-head">
          <div className="hv-pack-intro">
            <h3 className="hv-rs-heading">{t('room.settings.emojis.title')}</h3>
            <p className="hv-rs-note">{t('room.settings.emojis.description')}</p>
          </div>
          {mayManage && (
            <Button size="sm" onClick={() => setCreating(true)}>
              <IconPlus size={16} aria-hidden="true" /> {t('room.settings.emojis.createPack')}
            </Button>
          )}
        </div>
        {packs === null ? (
          <Spinner />
        ) : packs.length === 0 ? (
          <p className="hv-rs-note">{t('room.settings.emojis.noPacks')}</p>
        ) : (
          <ul className="hv-pack-list">
            {packs.map((pack) => (
              <li key={pack.stateKey} className="hv-pack-row">
                <PackThumb pack={pack} />
                <span className="hv-pack-text">
                  <span className="hv-pack-name">{pack.displayName}</span>
                  <span className="hv-rs-note">{t('settings.emojisStickers.imageCount', { count: Object.keys(pack.images).length })}</span>
                </span>
                <IconButton size="sm" label={t('room.settings.emojis.editPack', { name: pack.displayName })} onClick={() => setEditing(pack)}>
                  <IconPencil size={16} aria-hidden="true" />
                </IconButton>
                {mayManage && (
                  <IconButton size="sm" label={t('room.settings.emojis.deletePack')} onClick={() => void remove(pack)}>
                    <IconTrash size={16} aria-hidden="true" />
                  </IconButton>
                )}
              </li>
            ))}
          </ul>
        )}
      </section>
      {creating && <NewPackDialog create={create} onClose={() => setCreating(false)} />}
      {editing && (
        <PackEditor
          title={editing.displayName}
          initial={editedPack(editing)}
          readOnly={!mayManage}
          withIconAndAttribution
          save={(edited) => write(editing.stateKey, roomPackContent(edited))}
          onClose={() => setEditing(null)}
        />
      )}
    </div>
  );
}
