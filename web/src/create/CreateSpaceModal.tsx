/** "Create or Join Space": a new space (or a sub-space of the space it was opened for), or
 * joining one by id, alias or link. */
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';

import { spacePath } from '../app/room_paths';
import { errorText, useToast } from '../feedback';
import { useClient, useOwnUserId } from '../hooks/use_client';
import { Button } from '../kit/Button';
import { AUTOFOCUS_ATTRIBUTE, Dialog } from '../kit/Dialog';
import { IconCompass, IconLink, IconPlus } from '../kit/icons';
import { Input } from '../kit/Input';
import { SettingsRow, Switch } from '../kit/Switch';
import { parseRoomAddress, viaFor } from '../links/permalink';
import { serverOfUser, spaceOptions, type SpaceForm } from './create_options';
import { AddressField, CreationWaiting, FederationSwitch, NameAndTopic } from './CreationFields';
import { FoundersField } from './FoundersField';
import { useFoundersKnown, useFoundersVersion } from './use_founders';
import { useSpaceName } from './use_space_name';

type Step = 'choose' | 'create' | 'join';

export interface CreateSpaceModalProps {
  parentSpaceId: string | null;
  onClose(): void;
  onDiscover(): void;
}

function CreateSpaceForm({
  form,
  change,
  founders,
  setFounders,
  foundersVersion,
  ownServer,
  busy,
  onSubmit,
}: {
  form: SpaceForm;
  change(part: Partial<SpaceForm>): void;
  founders: string[];
  setFounders(founders: string[]): void;
  foundersVersion: string | null;
  ownServer: string;
  busy: boolean;
  onSubmit(): void;
}) {
  const { t } = useTranslation();
  return (
    <form
      className="hv-create-form"
      onSubmit={(event) => {
        event.preventDefault();
        onSubmit();
      }}
    >
      <NameAndTopic
        nameLabel={t('room.space.name')}
        name={form.name}
        topic={form.topic}
        disabled={busy}
        onChange={change}
      />
      <SettingsRow label={t('room.space.create.public')} note={t('room.space.create.publicNote')}>
        <Switch
          label={t('room.space.create.public')}
          checked={form.isPublic}
          disabled={busy}
          onChange={(isPublic) => change(isPublic ? { isPublic } : { isPublic, address: '' })}
        />
      </SettingsRow>
      {form.isPublic && (
        <AddressField
          label={t('room.space.create.roomAddress')}
          value={form.address}
          placeholder="my-space"
          ownServer={ownServer}
          disabled={busy}
          onChange={(address) => change({ address })}
        />
      )}
      <FederationSwitch checked={form.federate} disabled={busy} onChange={(federate) => change({ federate })} />
      {foundersVersion && <FoundersField founders={founders} onChange={setFounders} disabled={busy} />}
      <button type="submit" hidden />
    </form>
  );
}

export function CreateSpaceModal({ parentSpaceId, onClose, onDiscover }: CreateSpaceModalProps) {
  const { t } = useTranslation();
  const client = useClient();
  const toast = useToast();
  const navigate = useNavigate();
  const ownServer = serverOfUser(useOwnUserId());
  const parentName = useSpaceName(parentSpaceId);
  const foundersVersion = useFoundersVersion();
  const foundersKnown = useFoundersKnown();
  const [step, setStep] = useState<Step>(parentSpaceId ? 'create' : 'choose');
  const [form, setForm] = useState<SpaceForm>({ name: '', topic: '', isPublic: false, federate: true, address: '' });
  const [founders, setFounders] = useState<string[]>([]);
  const [address, setAddress] = useState('');
  const [busy, setBusy] = useState(false);
  const change = (part: Partial<SpaceForm>) => setForm((current) => ({ ...current, ...part }));

  const open = (spaceId: string) => {
    onClose();
    navigate(spacePath(spaceId), { state: { sidebarView: 'space', currentSpaceId: spaceId } });
  };

  const create = async () => {
    if (form.name.trim() === '' || busy) return;
    setBusy(true);
    try {
      const options = spaceOptions(form, parentSpaceId, ownServer, { founders, version: foundersVersion });
      open(await client.createRoom<string>(options));
    } catch (failure) {
      toast.error(t('room.space.create.failed', { error: errorText(failure) }));
    } finally {
      setBusy(false);
    }
  };

  const target = parseRoomAddress(address);
  const join = async () => {
    if (!target || busy) return;
    setBusy(true);
    try {
      const via = target.viaServers.length > 0 ? target.viaServers : viaFor(target.roomIdOrAlias, ownServer);
      open(await client.join<string>(target.roomIdOrAlias, via.length > 0 ? via : null));
    } catch (failure) {
      toast.error(t('room.space.join.failed', { error: errorText(failure) }));
    } finally {
      setBusy(false);
    }
  };

  const back =
    !parentSpaceId && step !== 'choose' ? (
      <Button variant="secondary" disabled={busy} onClick={() => setStep('choose')}>
        {t('common.back')}
      </Button>
    ) : (
      <Button variant="secondary" onClick={onClose}>
        {t('common.cancel')}
      </Button>
    );

  const title =
    step === 'choose'
      ? t('room.space.chooseTitle')
      : step === 'join'
        ? t('room.space.join.title')
        : parentSpaceId
          ? t('room.space.create.titleInParent', { name: parentName })
          : t('room.space.create.title');

  const footer =
    step === 'choose' ? undefined : step === 'join' ? (
      <>
        {back}
        <Button loading={busy} disabled={!target} onClick={() => void join()}>
          {t('explore.join')}
        </Button>
      </>
    ) : (
      <>
        {back}
        <Button loading={busy} disabled={form.name.trim() === '' || !foundersKnown} onClick={() => void create()}>
          {t('common.create')}
        </Button>
      </>
    );

  return (
    <Dialog open onClose={onClose} title={title} size="md" className="hv-create-dialog" footer={footer}>
      {step === 'choose' && (
        <div className="hv-space-choice">
          <button type="button" className="hv-space-choice-button" onClick={() => setStep('create')}>
            <IconPlus size={22} aria-hidden="true" />
            <span className="hv-choice-text">
              <span className="hv-choice-title">{t('room.space.create.title')}</span>
            </span>
          </button>
          <button type="button" className="hv-space-choice-button" onClick={() => setStep('join')}>
            <IconLink size={22} aria-hidden="true" />
            <span className="hv-choice-text">
              <span className="hv-choice-title">{t('room.space.join.title')}</span>
            </span>
          </button>
        </div>
      )}
      {step === 'create' && !foundersKnown && <CreationWaiting />}
      {step === 'create' && foundersKnown && (
        <CreateSpaceForm
          form={form}
          change={change}
          founders={founders}
          setFounders={setFounders}
          foundersVersion={foundersVersion}
          ownServer={ownServer}
          busy={busy}
          onSubmit={() => void create()}
        />
      )}
      {step === 'join' && (
        <form
          className="hv-create-form"
          onSubmit={(event) => {
            event.preventDefault();
            void join();
          }}
        >
          <Input
            label={t('room.space.join.spaceId')}
            value={address}
            disabled={busy}
            placeholder="#space:server"
            onChange={(event) => setAddress(event.target.value)}
            {...{ [AUTOFOCUS_ATTRIBUTE]: true }}
          />
          <button type="button" className="hv-link-button" onClick={onDiscover}>
            <IconCompass size={16} aria-hidden="true" />
            {t('room.space.join.discoverSpaces')}
          </button>
        </form>
      )}
    </Dialog>
  );
}
