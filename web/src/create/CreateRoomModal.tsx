/** "Create room": a chat or voice room, in a space or a custom section when opened there. */
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';

import { roomPath } from '../app/room_paths';
import { errorText, useToast } from '../feedback';
import type { RoomSettings } from '../hooks/core_queries';
import { maySendState } from '../hooks/permissions';
import { useClient, useOwnUserId } from '../hooks/use_client';
import { Button } from '../kit/Button';
import { Dialog } from '../kit/Dialog';
import { IconMessageCircle, IconVolume } from '../kit/icons';
import { SettingsRow, Switch } from '../kit/Switch';
import { ChoiceList } from './ChoiceList';
import { roomOptions, serverOfUser, type RoomAccess, type RoomForm } from './create_options';
import { AddressField, CreationWaiting, FederationSwitch, NameAndTopic } from './CreationFields';
import { FoundersField } from './FoundersField';
import { useFoundersKnown, useFoundersVersion } from './use_founders';
import { useSpaceName } from './use_space_name';

export interface CreateRoomModalProps {
  parentSpaceId: string | null;
  sectionTag: string | null;
  onClose(): void;
}

/** Whether the user may add a room to the space; true when its settings cannot be read (the
 * core checks again before it creates anything). */
async function mayAddToSpace(
  client: ReturnType<typeof useClient>,
  spaceId: string,
  userId: string,
): Promise<boolean> {
  const settings = await client.roomSettings<RoomSettings>(spaceId).catch(() => null);
  return !settings || maySendState(settings, userId, 'm.space.child');
}

export function CreateRoomModal({ parentSpaceId, sectionTag, onClose }: CreateRoomModalProps) {
  const { t } = useTranslation();
  const client = useClient();
  const toast = useToast();
  const navigate = useNavigate();
  const ownUserId = useOwnUserId();
  const ownServer = serverOfUser(ownUserId);
  const parentName = useSpaceName(parentSpaceId);
  const foundersVersion = useFoundersVersion();
  const foundersKnown = useFoundersKnown();
  const [form, setForm] = useState<RoomForm>({
    name: '',
    topic: '',
    voice: false,
    access: parentSpaceId ? 'space' : 'invite',
    encrypted: true,
    federate: true,
    address: '',
  });
  const [founders, setFounders] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);
  const change = (part: Partial<RoomForm>) => setForm((current) => ({ ...current, ...part }));
  const isPublic = form.access === 'public';

  const create = async () => {
    if (form.name.trim() === '' || busy) return;
    setBusy(true);
    try {
      if (parentSpaceId && !(await mayAddToSpace(client, parentSpaceId, ownUserId))) {
        toast.error(t('room.create.insufficientSpacePermission'));
        return;
      }
      const options = roomOptions(form, parentSpaceId, ownServer, { founders, version: foundersVersion });
      const roomId = await client.createRoom<string>(options);
      if (sectionTag) await client.setRoomSection(roomId, sectionTag).catch(() => {});
      onClose();
      navigate(roomPath({ id: roomId, isSpace: false, isDirect: false }), {
        state: { sidebarView: parentSpaceId ? 'space' : 'home', currentSpaceId: parentSpaceId },
      });
    } catch (failure) {
      toast.error(t('room.create.failed', { error: errorText(failure) }));
    } finally {
      setBusy(false);
    }
  };

  const accessChoices: { value: RoomAccess; title: string }[] = [
    ...(parentSpaceId ? [{ value: 'space' as const, title: t('room.create.accessStandard') }] : []),
    { value: 'invite', title: t('room.create.accessInvite') },
    { value: 'public', title: t('room.create.accessPublic') },
  ];

  return (
    <Dialog
      open
      onClose={onClose}
      title={parentSpaceId ? t('room.create.titleIn', { name: parentName }) : t('room.create.title')}
      size="lg"
      className="hv-create-dialog"
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            {t('common.cancel')}
          </Button>
          <Button loading={busy} disabled={form.name.trim() === '' || !foundersKnown} onClick={() => void create()}>
            {t('common.create')}
          </Button>
        </>
      }
    >
      {!foundersKnown ? (
        <CreationWaiting />
      ) : (
        <form
          className="hv-create-form"
          onSubmit={(event) => {
            event.preventDefault();
            void create();
          }}
        >
          <ChoiceList
            label={t('room.create.type')}
            value={form.voice ? 'voice' : 'chat'}
            row
            disabled={busy}
            onChange={(value) => change({ voice: value === 'voice' })}
            choices={[
              {
                value: 'chat',
                title: t('room.create.typeChat'),
                note: t('room.create.typeChatNote'),
                icon: <IconMessageCircle size={20} aria-hidden="true" />,
              },
              {
                value: 'voice',
                title: t('room.create.typeVoice'),
                note: t('room.create.typeVoiceNote'),
                icon: <IconVolume size={20} aria-hidden="true" />,
              },
            ]}
          />
          <NameAndTopic
            nameLabel={t('room.name')}
            name={form.name}
            topic={form.topic}
            disabled={busy}
            onChange={change}
          />
          <ChoiceList
            label={t('room.create.access')}
            value={form.access}
            disabled={busy}
            onChange={(access) => change({ access, encrypted: access !== 'public' })}
            choices={accessChoices}
          />
          {isPublic ? (
            <AddressField
              label={t('room.create.roomAddress')}
              value={form.address}
              placeholder="my-room"
              ownServer={ownServer}
              disabled={busy}
              onChange={(address) => change({ address })}
            />
          ) : (
            <SettingsRow label={t('room.create.e2ee')} note={t('room.create.e2eeNote')}>
              <Switch
                label={t('room.create.e2ee')}
                checked={form.encrypted}
                disabled={busy}
                onChange={(encrypted) => change({ encrypted })}
              />
            </SettingsRow>
          )}
          <FederationSwitch checked={form.federate} disabled={busy} onChange={(federate) => change({ federate })} />
          {foundersVersion && <FoundersField founders={founders} onChange={setFounders} disabled={busy} />}
          <button type="submit" hidden />
        </form>
      )}
    </Dialog>
  );
}
