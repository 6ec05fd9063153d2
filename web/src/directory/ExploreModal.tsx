/** "Explore": the public rooms and spaces of a directory (a featured server's spaces, the own
 * server, or another server typed in), page by page, with joining from the card. */
import { keepPreviousData, useQuery } from '@tanstack/react-query';
import { useAtomValue } from 'jotai';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';

import { roomPath } from '../app/room_paths';
import { errorText, useToast } from '../feedback';
import { useClient, useOwnUserId } from '../hooks/use_client';
import { Avatar } from '../kit/Avatar';
import { Button } from '../kit/Button';
import { classNames } from '../kit/class_names';
import { AUTOFOCUS_ATTRIBUTE, Dialog } from '../kit/Dialog';
import { IconCompass, IconSearch, IconUsers } from '../kit/icons';
import { Input } from '../kit/Input';
import { Select } from '../kit/Select';
import { roomsAtom, spaceGraphAtom, spacesAtom } from '../state/rooms';
import { serverOfUser } from '../create/create_options';
import {
  cardTitle,
  filterRooms,
  joinAttempts,
  letterColour,
  memberCountText,
  type DirectoryFilter,
  type PublicRoom,
  type PublicRoomsPage,
} from './directory_cards';

/** The public server whose spaces the Featured tab shows. */
export const FEATURED_SERVER = 'matrix.org';
export const OTHER_SERVER_PLACEHOLDER = 'example.org';
export const SEARCH_DELAY_MS = 400;
const FEATURED_LIMIT = 60;
const FEATURED_SHOWN = 30;
const SKELETON_CARDS = 15;

type Source = 'featured' | 'own' | 'other';

function pageLimit(featured: boolean, filter: DirectoryFilter): number {
  if (featured) return FEATURED_LIMIT;
  return filter === 'all' ? 15 : 60;
}

function useJoinedIds(joinedHere: ReadonlySet<string>): ReadonlySet<string> {
  const rooms = useAtomValue(roomsAtom);
  const spaces = useAtomValue(spacesAtom);
  const graph = useAtomValue(spaceGraphAtom);
  const ids = new Set(joinedHere);
  for (const room of rooms) if (!room.isInvite) ids.add(room.id);
  for (const space of spaces) ids.add(space.id);
  for (const node of graph) ids.add(node.spaceId);
  return ids;
}

function Card({
  room,
  state,
  onJoin,
}: {
  room: PublicRoom;
  state: 'join' | 'joining' | 'joined';
  onJoin(): void;
}) {
  const { t } = useTranslation();
  const title = cardTitle(room);
  return (
    <li className="hv-explore-card" data-room-id={room.id}>
      <div className="hv-explore-card-head">
        {room.avatarUrl ? (
          <Avatar name={title} mxcUrl={room.avatarUrl} size="md" />
        ) : (
          <span className="hv-explore-letter" style={{ background: letterColour(title) }} aria-hidden="true">
            {String.fromCodePoint(title.codePointAt(0) ?? 63).toUpperCase()}
          </span>
        )}
        <div className="hv-explore-card-names">
          <div className="hv-explore-card-title">{title}</div>
          {room.alias && <div className="hv-explore-card-alias">{room.alias}</div>}
        </div>
        <span className="hv-explore-kind">{room.isSpace ? t('explore.typeSpace') : t('explore.typeRoom')}</span>
      </div>
      {room.topic && <p className="hv-explore-card-topic">{room.topic}</p>}
      <div className="hv-explore-card-foot">
        <span className="hv-explore-members">
          <IconUsers size={14} aria-hidden="true" />
          {memberCountText(room.memberCount)}
        </span>
        <Button
          size="sm"
          variant={state === 'joined' ? 'secondary' : 'primary'}
          disabled={state !== 'join'}
          loading={state === 'joining'}
          onClick={onJoin}
        >
          {state === 'joined' ? t('explore.joined') : state === 'joining' ? t('explore.joining') : t('explore.join')}
        </Button>
      </div>
    </li>
  );
}

export function ExploreModal({ onClose }: { onClose(): void }) {
  const { t } = useTranslation();
  const client = useClient();
  const toast = useToast();
  const navigate = useNavigate();
  const ownServer = serverOfUser(useOwnUserId());
  const [source, setSource] = useState<Source>('own');
  const [typedServer, setTypedServer] = useState('');
  const [otherServer, setOtherServer] = useState('');
  const [typed, setTyped] = useState('');
  const [search, setSearch] = useState('');
  const [filter, setFilter] = useState<DirectoryFilter>('all');
  const [tokens, setTokens] = useState<string[]>([]);
  const [joining, setJoining] = useState<string | null>(null);
  const [joinedHere, setJoinedHere] = useState<ReadonlySet<string>>(new Set());
  const joined = useJoinedIds(joinedHere);

  const featured = source === 'featured';
  const server = featured ? FEATURED_SERVER : source === 'other' ? otherServer : null;
  const since = featured ? null : (tokens[tokens.length - 1] ?? null);

  // A changed search starts again at the first page once typing pauses; an unchanged one
  // leaves the pages alone (a Next pressed right after opening must not be undone).
  useEffect(() => {
    const wanted = typed.trim();
    if (wanted === search) return;
    const timer = window.setTimeout(() => {
      setSearch(wanted);
      setTokens([]);
    }, SEARCH_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [typed, search]);

  const asked = source !== 'other' || otherServer !== '';
  const page = useQuery({
    queryKey: ['publicRoomsPage', server, featured, featured ? '' : search, filter, since],
    queryFn: () =>
      client.publicRoomsPage<PublicRoomsPage>(
        featured ? '' : search,
        server,
        featured ? 'spaces' : null,
        pageLimit(featured, filter),
        since,
      ),
    enabled: asked,
    staleTime: 60_000,
    gcTime: 300_000,
    placeholderData: keepPreviousData,
  });

  const choose = (next: Source) => {
    setSource(next);
    setTokens([]);
  };
  const rooms = filterRooms(page.data?.rooms ?? [], filter, featured).slice(0, featured ? FEATURED_SHOWN : undefined);

  const join = async (room: PublicRoom) => {
    setJoining(room.id);
    let lastError: unknown = null;
    for (const attempt of joinAttempts(room, ownServer)) {
      try {
        const roomId = await client.join<string>(attempt.target, attempt.via);
        setJoinedHere((ids) => new Set([...ids, room.id, roomId]));
        setJoining(null);
        onClose();
        navigate(roomPath({ id: roomId, isSpace: room.isSpace, isDirect: false }));
        return;
      } catch (failure) {
        lastError = failure;
      }
    }
    setJoining(null);
    toast.error(t('explore.joinFailed', { error: errorText(lastError) }));
  };

  const tab = (value: Source, label: string) => (
    <button
      type="button"
      role="tab"
      aria-selected={source === value}
      className={classNames('hv-explore-tab', source === value && 'hv-explore-tab-on')}
      onClick={() => choose(value)}
    >
      {label}
    </button>
  );

  let body;
  if (source === 'other' && otherServer === '') {
    body = (
      <div className="hv-explore-empty">
        <IconCompass size={32} aria-hidden="true" />
        <div className="hv-explore-empty-title">{t('explore.emptyTitle')}</div>
        <p>{t('explore.emptyBody')}</p>
      </div>
    );
  } else if (page.isError && !page.data) {
    body = (
      <div className="hv-explore-empty" role="alert">
        <div className="hv-explore-empty-title">{t('explore.fetchError', { error: errorText(page.error) })}</div>
      </div>
    );
  } else if (!page.data) {
    body = (
      <ul className="hv-explore-grid" aria-busy="true">
        {Array.from({ length: SKELETON_CARDS }, (_, i) => (
          <li key={i} className="hv-explore-card hv-explore-skeleton" />
        ))}
      </ul>
    );
  } else if (rooms.length === 0) {
    body = (
      <div className="hv-explore-empty">
        <div className="hv-explore-empty-title">{t('explore.noResults')}</div>
        <p>{t('explore.noResultsBody')}</p>
      </div>
    );
  } else {
    body = (
      <ul className={classNames('hv-explore-grid', page.isPlaceholderData && 'hv-explore-grid-stale')}>
        {rooms.map((room) => (
          <Card
            key={room.id}
            room={room}
            state={joining === room.id ? 'joining' : joined.has(room.id) ? 'joined' : 'join'}
            onJoin={() => void join(room)}
          />
        ))}
      </ul>
    );
  }

  return (
    <Dialog
      open
      onClose={onClose}
      title={t('explore.title')}
      titleIcon={<IconCompass size={18} aria-hidden="true" />}
      size="xl"
      className="hv-explore-dialog"
      footer={
        featured ? undefined : (
          <div className="hv-explore-pages">
            <Button
              variant="secondary"
              size="sm"
              disabled={tokens.length === 0}
              onClick={() => setTokens((list) => list.slice(0, -1))}
            >
              {t('explore.prevPage')}
            </Button>
            <span className="hv-explore-page">{t('explore.pageOf', { page: tokens.length + 1 })}</span>
            <Button
              variant="secondary"
              size="sm"
              disabled={!page.data?.next || page.isPlaceholderData}
              onClick={() => page.data?.next && setTokens((list) => [...list, page.data!.next!])}
            >
              {t('explore.nextPage')}
            </Button>
          </div>
        )
      }
    >
      <div className="hv-explore-tabs" role="tablist">
        {tab('featured', t('explore.tabFeatured'))}
        {tab('own', ownServer || t('explore.yourServer'))}
        {tab('other', t('explore.tabOther'))}
      </div>
      {source === 'other' && (
        <form
          className="hv-explore-server"
          onSubmit={(event) => {
            event.preventDefault();
            setOtherServer(typedServer.trim());
            setTokens([]);
          }}
        >
          <Input
            label={t('welcome.serverUrl')}
            value={typedServer}
            placeholder={OTHER_SERVER_PLACEHOLDER}
            onChange={(event) => setTypedServer(event.target.value)}
          />
          <Button type="submit" variant="secondary" disabled={typedServer.trim() === ''}>
            {t('explore.go')}
          </Button>
        </form>
      )}
      {!featured && (
        <div className="hv-explore-query">
          <div className="hv-explore-search">
            <Input
              label={t('explore.searchLabel')}
              value={typed}
              placeholder={t('explore.searchPlaceholder')}
              leadingIcon={<IconSearch size={16} aria-hidden="true" />}
              onChange={(event) => setTyped(event.target.value)}
              {...{ [AUTOFOCUS_ATTRIBUTE]: true }}
            />
          </div>
          <div className="hv-explore-filter">
            <Select
              label={t('explore.filterLabel')}
              value={filter}
              onChange={(value) => {
                setFilter(value);
                setTokens([]);
              }}
              options={[
                { value: 'all', label: t('explore.filterAll') },
                { value: 'rooms', label: t('explore.filterRooms') },
                { value: 'spaces', label: t('explore.filterSpaces') },
              ]}
            />
          </div>
        </div>
      )}
      {body}
    </Dialog>
  );
}
