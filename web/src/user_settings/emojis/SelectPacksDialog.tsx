/** Every pack of every joined room and space, grouped by room, each a check box; each toggle
 * saves the whole selection. */
import { useTranslation } from 'react-i18next';

import { Button } from '../../kit/Button';
import { Dialog } from '../../kit/Dialog';
import { Spinner } from '../../kit/Spinner';
import type { StoredPack } from '../../emoji/packs/pack_content';
import { PackThumb } from '../../emoji/packs/PackThumb';
import { useReturnFocus } from '../../emoji/packs/use_return_focus';

export interface RoomPacks {
  roomId: string;
  name: string;
  packs: StoredPack[];
}

export interface SelectPacksDialogProps {
  rooms: RoomPacks[] | null;
  selected(roomId: string, stateKey: string): boolean;
  toggle(roomId: string, stateKey: string): void;
  onClose(): void;
}

export function SelectPacksDialog({ rooms, selected, toggle, onClose }: SelectPacksDialogProps) {
  const { t } = useTranslation();
  useReturnFocus();
  const withPacks = rooms?.filter((room) => room.packs.length > 0) ?? null;
  return (
    <Dialog open layer={1} onClose={onClose} title={t('settings.emojisStickers.selectPacks')} size="md" footer={<Button onClick={onClose}>{t('common.done')}</Button>}>
      {withPacks === null ? (
        <Spinner />
      ) : withPacks.length === 0 ? (
        <p className="hv-rs-note">{t('settings.emojisStickers.noPacksFound')}</p>
      ) : (
        <div className="hv-pack-choose">
          {withPacks.map((room) => (
            <section key={room.roomId} aria-label={room.name}>
              <h4 className="hv-pack-choose-room">{room.name}</h4>
              {room.packs.map((pack) => (
                <label key={pack.stateKey} className="hv-pack-choose-option">
                  <input type="checkbox" checked={selected(room.roomId, pack.stateKey)} onChange={() => toggle(room.roomId, pack.stateKey)} />
                  <PackThumb pack={pack} />
                  <span className="hv-pack-name">{pack.displayName}</span>
                </label>
              ))}
            </section>
          ))}
        </div>
      )}
    </Dialog>
  );
}
