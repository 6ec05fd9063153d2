/** The user's "Emojis & Stickers" page: the personal pack, usable in every room, and favourite
 * packs of other rooms, enabled for every room. */
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useAtomValue } from 'jotai';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { errorText, useToast } from '../../feedback';
import { useClient } from '../../hooks/use_client';
import { Button } from '../../kit/Button';
import { IconButton } from '../../kit/IconButton';
import { Spinner } from '../../kit/Spinner';
import { IconX } from '../../kit/icons';
import { FAVOURITE_PACKS_TYPE, LEGACY_FAVOURITE_PACKS_TYPE, PERSONAL_PACK_TYPE, dropPackQueries } from '../../emoji/pack_types';
import { editedPack, personalPackContent, readPersonalPack } from '../../emoji/packs/pack_content';
import { favouritePacksContent, readFavouritePacks, toggleFavouritePack } from '../../emoji/packs/favourite_packs';
import { PackEditor } from '../../emoji/packs/PackEditor';
import { useLoadedAccountData } from '../../emoji/use_loaded_account_data';
import { loadRoomPacks } from '../../emoji/packs/use_room_packs';
import { PackThumb } from '../../emoji/packs/PackThumb';
import { roomsAtom, spacesAtom } from '../../state/rooms';
import { roomName } from '../../state/room_records';
import { SelectPacksDialog, type RoomPacks } from '../emojis/SelectPacksDialog';
import '../../emoji/packs/packs.css';

/** The packs of every joined room and space, read when first needed. */
function useAllRoomPacks(active: boolean): RoomPacks[] | null {
  const client = useClient();
  const rooms = useAtomValue(roomsAtom);
  const spaces = useAtomValue(spacesAtom);
  const places = [
    ...rooms.filter((room) => !room.isInvite).map((room) => ({ roomId: room.id, name: roomName(room) })),
    ...spaces.map((space) => ({ roomId: space.id, name: space.name || space.id })),
  ];
  const query = useQuery({
    queryKey: ['roomPacks', 'all', places.map((place) => place.roomId).join(',')],
    queryFn: () => Promise.all(places.map(async (place) => ({ ...place, packs: await loadRoomPacks(client, place.roomId) }))),
    enabled: active,
  });
  return query.data ?? null;
}

export function EmojisStickersPage() {
  const { t } = useTranslation();
  const client = useClient();
  const toast = useToast();
  const queries = useQueryClient();
  const { loaded: personalLoaded, value: personalContent } = useLoadedAccountData(PERSONAL_PACK_TYPE);
  const legacy = useLoadedAccountData(LEGACY_FAVOURITE_PACKS_TYPE);
  const stable = useLoadedAccountData(FAVOURITE_PACKS_TYPE);
  const legacyFavourites = legacy.value;
  const stableFavourites = stable.value;
  // The whole documents are written back, so not before they have been read.
  const favouritesLoaded = legacy.loaded && stable.loaded;
  const [written, setWritten] = useState<{ personal?: unknown; favourites?: Map<string, Set<string>> }>({});
  const personal = readPersonalPack(written.personal ?? personalContent);
  const favourites = written.favourites ?? readFavouritePacks(legacyFavourites, stableFavourites);
  const [editing, setEditing] = useState(false);
  const [choosing, setChoosing] = useState(false);
  const hasFavourites = [...favourites.values()].some((keys) => keys.size > 0);
  const allPacks = useAllRoomPacks(choosing || hasFavourites);

  // What this page wrote counts until the synced documents catch up.
  useEffect(() => setWritten((known) => ({ ...known, personal: undefined })), [personalContent]);
  useEffect(() => setWritten((known) => ({ ...known, favourites: undefined })), [legacyFavourites, stableFavourites]);

  const savePersonal = async (edited: ReturnType<typeof editedPack>) => {
    const content = personalPackContent(edited);
    await client.setAccountData(PERSONAL_PACK_TYPE, content);
    setWritten((known) => ({ ...known, personal: content }));
    dropPackQueries(queries);
  };

  const saveFavourites = (next: Map<string, Set<string>>) => {
    const previous = favourites;
    setWritten((known) => ({ ...known, favourites: next }));
    const content = favouritePacksContent(next);
    Promise.all([FAVOURITE_PACKS_TYPE, LEGACY_FAVOURITE_PACKS_TYPE].map((type) => client.setAccountData(type, content)))
      .then(() => dropPackQueries(queries))
      .catch((error) => {
        setWritten((known) => ({ ...known, favourites: previous }));
        toast.error(t('settings.emojisStickers.saveFailed', { error: errorText(error) }));
      });
  };

  const favouriteRows = (allPacks ?? [])
    .flatMap((room) => room.packs.filter((pack) => favourites.get(room.roomId)?.has(pack.stateKey)).map((pack) => ({ room, pack })))
    .sort((a, b) => a.pack.displayName.localeCompare(b.pack.displayName));
  const imageCount = Object.keys(personal.images).length;

  return (
    <div className="hv-us-page hv-es-page" data-testid="emojis-stickers-page">
      <h2 className="hv-us-page-title">{t('settings.emojisStickers.title')}</h2>
      <section className="hv-us-section">
        <h3 className="hv-us-section-title">{t('settings.emojisStickers.defaultPack')}</h3>
        <p className="hv-rs-note">{t('settings.emojisStickers.defaultPackNote')}</p>
        <div className="hv-pack-row">
          <PackThumb pack={personal} />
          <span className="hv-pack-text">
            <span className="hv-pack-name">{personal.displayName}</span>
            <span className="hv-rs-note">{t('settings.emojisStickers.imageCount', { count: imageCount })}</span>
          </span>
          <Button variant="secondary" size="sm" disabled={!personalLoaded} onClick={() => setEditing(true)}>
            {t('common.edit')}
          </Button>
        </div>
      </section>
      <section className="hv-us-section">
        <div className="hv-pack-head">
          <div>
            <h3 className="hv-us-section-title">{t('settings.emojisStickers.favoritePacks')}</h3>
            <p className="hv-rs-note">{t('settings.emojisStickers.favoritePacksNote')}</p>
          </div>
          <Button variant="secondary" size="sm" disabled={!favouritesLoaded} onClick={() => setChoosing(true)}>
            {t('settings.emojisStickers.selectPacks')}
          </Button>
        </div>
        {hasFavourites && allPacks === null ? (
          <Spinner />
        ) : favouriteRows.length === 0 ? (
          <p className="hv-rs-note">{t('settings.emojisStickers.noFavoritePacks')}</p>
        ) : (
          <ul className="hv-pack-list">
            {favouriteRows.map(({ room, pack }) => (
              <li key={`${room.roomId}/${pack.stateKey}`} className="hv-pack-row">
                <PackThumb pack={pack} />
                <span className="hv-pack-text">
                  <span className="hv-pack-name">{pack.displayName}</span>
                  <span className="hv-rs-note">{room.name}</span>
                </span>
                <IconButton size="sm" label={t('settings.emojisStickers.removeFavorite')} onClick={() => saveFavourites(toggleFavouritePack(favourites, room.roomId, pack.stateKey))}>
                  <IconX size={16} aria-hidden="true" />
                </IconButton>
              </li>
            ))}
          </ul>
        )}
      </section>
      {editing && (
        <PackEditor
          title={t('settings.emojisStickers.defaultPack')}
          initial={editedPack(personal)}
          readOnly={false}
          withIconAndAttribution={false}
          save={savePersonal}
          onClose={() => setEditing(false)}
        />
      )}
      {choosing && (
        <SelectPacksDialog
          rooms={allPacks}
          selected={(roomId, stateKey) => favourites.get(roomId)?.has(stateKey) ?? false}
          toggle={(roomId, stateKey) => saveFavourites(toggleFavouritePack(favourites, roomId, stateKey))}
          onClose={() => setChoosing(false)}
        />
      )}
    </div>
  );
}
