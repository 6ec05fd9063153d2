/** The general page of the settings: name and topic, who may enter and what newcomers may
 * read, encryption, the room's addresses, its bridges and its upgrade. */
import { useEffect, useId, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { errorText } from '../feedback/error_text';
import { Avatar } from '../kit/Avatar';
import { Button } from '../kit/Button';
import { CopyButton } from '../kit/CopyButton';
import { IconTrash, IconStar } from '../kit/icons';
import { IconButton } from '../kit/IconButton';
import { Input, TextArea } from '../kit/Input';
import { Select } from '../kit/Select';
import { Switch } from '../kit/Switch';
import { ADDRESS_PATTERN, shownAlternatives } from './addresses';
import type { Bridge } from './bridges';
import { BridgesSection } from './BridgesSection';
import type { AccessRule, HistoryVisibility, SettingsView } from './settings_model';

export interface GeneralActions {
  /** Uploads the picture and makes it the room's avatar. */
  setAvatar(file: File): Promise<void>;
  removeAvatar(): Promise<void>;
  /** Saves what differs; rejects with the failure. */
  save(changes: { name?: string; topic?: string; access?: AccessRule }): Promise<void>;
  setHistory(value: HistoryVisibility): Promise<void>;
  enableEncryption(): Promise<void>;
  addAddress(alias: string): Promise<void>;
  makeMain(alias: string): Promise<void>;
  removeAddress(alias: string): Promise<void>;
  upgrade(): Promise<void>;
}

export interface GeneralTabProps {
  view: SettingsView;
  /** A space lists this room, so its members may be let in. */
  inSpace: boolean;
  serverName: string;
  developerMode: boolean;
  /** The bridges the room declares; none for spaces. */
  bridges: readonly Bridge[];
  actions: GeneralActions;
}

const NAME_LIMIT = 255;

export function GeneralTab({ view, inSpace, serverName, developerMode, bridges, actions }: GeneralTabProps) {
  const { t } = useTranslation();
  const ids = useId();
  const [name, setName] = useState(view.name);
  const [topic, setTopic] = useState(view.topic);
  const [access, setAccess] = useState<AccessRule>(view.access);
  const [saving, setSaving] = useState(false);
  const [history, setHistory] = useState<HistoryVisibility>(view.history);
  const [historySaving, setHistorySaving] = useState(false);
  // Values changed elsewhere come in as long as nothing is being edited here.
  useEffect(() => setHistory(view.history), [view.history]);
  const changed = name.trim() !== view.name || topic !== view.topic || access !== view.access;
  useEffect(() => {
    if (saving) return;
    setName(view.name);
    setTopic(view.topic);
    setAccess(view.access);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [view.name, view.topic, view.access]);

  const save = async () => {
    setSaving(true);
    try {
      await actions.save({
        name: name.trim() !== view.name ? name.trim() : undefined,
        topic: topic !== view.topic ? topic : undefined,
        access: access !== view.access ? access : undefined,
      });
    } catch {
      // The failure is shown by the action; the fields keep what was typed.
    } finally {
      setSaving(false);
    }
  };

  const changeHistory = async (value: HistoryVisibility) => {
    const before = history;
    setHistory(value);
    setHistorySaving(true);
    try {
      await actions.setHistory(value);
    } catch {
      setHistory(before);
    } finally {
      setHistorySaving(false);
    }
  };

  const accessChoices: { value: AccessRule; label: string; note: string }[] = [
    { value: 'invite', label: t('room.settings.security.accessInvite'), note: t('room.settings.security.accessInviteNote') },
    ...(inSpace && !view.isSpace
      ? [{ value: 'restricted' as const, label: t('room.settings.security.accessSpaceMembers'), note: t('room.settings.security.accessSpaceMembersNote') }]
      : []),
    { value: 'knock', label: t('room.settings.security.accessKnock'), note: t('room.settings.security.accessKnockNote') },
    { value: 'public', label: t('room.settings.security.accessPublic'), note: t('room.settings.security.accessPublicNote') },
  ];
  const historyChoices = [
    { value: 'world_readable' as const, label: t('room.settings.security.historyAnyone') },
    { value: 'shared' as const, label: t('room.settings.security.historyShared') },
    { value: 'invited' as const, label: t('room.settings.security.historyInvited') },
    { value: 'joined' as const, label: t('room.settings.security.historyMembersSinceJoin') },
  ];
  const mayEdit = view.may.name || view.may.topic || view.may.access;

  return (
    <div className="hv-rs-page">
      <section className="hv-rs-section">
        <RoomPicture view={view} actions={actions} />
        <Input
          id={`${ids}-name`}
          label={view.isSpace ? t('room.space.name') : t('room.name')}
          value={name}
          maxLength={NAME_LIMIT}
          disabled={!view.may.name || saving}
          onChange={(event) => setName(event.target.value)}
        />
        <TextArea
          id={`${ids}-topic`}
          label={t('room.topic')}
          rows={3}
          value={topic}
          disabled={!view.may.topic || saving}
          onChange={(event) => setTopic(event.target.value)}
        />
      </section>

      <section className="hv-rs-section" aria-labelledby={`${ids}-security`}>
        <h3 className="hv-rs-heading" id={`${ids}-security`}>
          {t('room.settings.security.title')}
        </h3>
        <fieldset className="hv-rs-choices" disabled={!view.may.access || saving}>
          <legend className="hv-rs-label">{t('room.settings.security.access')}</legend>
          {accessChoices.map((choice) => (
            <label key={choice.value} className="hv-rs-choice">
              <input
                type="radio"
                name={`${ids}-access`}
                value={choice.value}
                checked={access === choice.value}
                onChange={() => setAccess(choice.value)}
              />
              <span className="hv-rs-choice-text">
                <span>{choice.label}</span>
                <span className="hv-rs-note">{choice.note}</span>
              </span>
            </label>
          ))}
        </fieldset>
        {mayEdit && (
          <div className="hv-rs-actions">
            <Button onClick={() => void save()} disabled={!changed || saving} loading={saving}>
              {t('common.save')}
            </Button>
          </div>
        )}
        {!view.isSpace && (
          <div className="hv-rs-row">
            <span className="hv-rs-label" id={`${ids}-history`}>
              {t('room.settings.security.messageHistory')}
            </span>
            <span className="hv-rs-select">
              <Select
                label={t('room.settings.security.messageHistory')}
                value={history}
                options={historyChoices}
                disabled={!view.may.history || historySaving}
                onChange={(value) => void changeHistory(value)}
              />
            </span>
          </div>
        )}
        {!view.isSpace && (
          <div className="hv-rs-row">
            <span className="hv-rs-choice-text">
              <span className="hv-rs-label">{t('room.settings.general.e2ee')}</span>
              <span className="hv-rs-note">
                {t(view.encrypted ? 'room.settings.general.encryptionEnabledNote' : 'room.settings.general.encryptionNote')}
              </span>
            </span>
            <Switch
              label={t('room.settings.general.e2ee')}
              checked={view.encrypted}
              disabled={view.encrypted || !view.may.encryption}
              onChange={(on) => on && void actions.enableEncryption().catch(() => undefined)}
            />
          </div>
        )}
        {developerMode && (
          <div className="hv-rs-row">
            <span className="hv-rs-label">{view.isSpace ? t('room.space.settings.general.spaceId') : t('room.settings.general.id')}</span>
            <span className="hv-rs-id">
              <code>{view.roomId}</code>
              <CopyButton text={view.roomId} />
            </span>
          </div>
        )}
      </section>

      <Addresses view={view} serverName={serverName} actions={actions} />

      <BridgesSection bridges={bridges} />

      {!view.isSpace && view.may.upgrade && (
        <section className="hv-rs-section">
          <h3 className="hv-rs-heading">{t('room.upgrade.title')}</h3>
          <div className="hv-rs-row">
            <span className="hv-rs-choice-text">
              <span>{t('room.upgrade.currentVersion', { version: view.roomVersion })}</span>
              <span className="hv-rs-note">{t('room.upgrade.note')}</span>
            </span>
            <Button variant="secondary" onClick={() => void actions.upgrade().catch(() => undefined)}>
              {t('room.upgrade.button')}
            </Button>
          </div>
        </section>
      )}
    </div>
  );
}

function RoomPicture({ view, actions }: { view: SettingsView; actions: GeneralActions }) {
  const { t } = useTranslation();
  const [busy, setBusy] = useState(false);
  const run = (work: () => Promise<void>) => {
    setBusy(true);
    work()
      .catch(() => undefined)
      .finally(() => setBusy(false));
  };
  return (
    <div className="hv-rs-picture">
      <span className="hv-rs-picture-avatar">
        <Avatar name={view.name || view.roomId} mxcUrl={view.avatarUrl} size="fill" />
      </span>
      {view.may.avatar && (
        <span className="hv-rs-picture-actions">
          <label className={`hv-rs-file${busy ? ' hv-rs-file-busy' : ''}`}>
            <input
              type="file"
              accept="image/*"
              disabled={busy}
              onChange={(event) => {
                const file = event.target.files?.[0];
                event.target.value = '';
                if (file) run(() => actions.setAvatar(file));
              }}
            />
            {t('room.settings.general.changeAvatar')}
          </label>
          {view.avatarUrl && (
            <Button variant="ghost" size="sm" disabled={busy} onClick={() => run(() => actions.removeAvatar())}>
              {t('common.removeAvatar')}
            </Button>
          )}
        </span>
      )}
    </div>
  );
}

function Addresses({ view, serverName, actions }: { view: SettingsView; serverName: string; actions: GeneralActions }) {
  const { t } = useTranslation();
  const id = useId();
  const [draft, setDraft] = useState('');
  const [problem, setProblem] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const listed = view.isSpace ? view.localAliases : shownAlternatives(view);
  const entries = [...(view.main ? [view.main] : []), ...listed.filter((alias) => alias !== view.main)];
  const editable = view.may.addresses && !busy;

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    try {
      await work();
    } catch {
      // Shown by the action.
    } finally {
      setBusy(false);
    }
  };

  const add = async () => {
    const alias = draft.trim();
    if (!ADDRESS_PATTERN.test(alias)) {
      setProblem(t('room.settings.addresses.invalidFormat'));
      return;
    }
    setProblem(null);
    setBusy(true);
    try {
      await actions.addAddress(alias);
      setDraft('');
    } catch (failure) {
      setProblem(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="hv-rs-section" aria-labelledby={`${id}-title`}>
      <h3 className="hv-rs-heading" id={`${id}-title`}>
        {t('room.settings.addresses.title')}
      </h3>
      {entries.length === 0 ? (
        <p className="hv-rs-note">{t('room.settings.addresses.noAddresses')}</p>
      ) : (
        <ul className="hv-rs-list">
          {entries.map((alias) => (
            <li key={alias} className="hv-rs-list-row">
              <span className="hv-rs-alias">{alias}</span>
              {alias === view.main ? (
                <span className="hv-rs-badge">{t('room.settings.addresses.mainAddress')}</span>
              ) : (
                <IconButton
                  label={t('room.settings.addresses.makeMain')}
                  size="sm"
                  disabled={!editable}
                  onClick={() => void run(() => actions.makeMain(alias))}
                >
                  <IconStar size={16} aria-hidden="true" />
                </IconButton>
              )}
              <IconButton
                label={t('room.settings.addresses.removeAddress', { alias })}
                size="sm"
                disabled={!editable}
                onClick={() => void run(() => actions.removeAddress(alias))}
              >
                <IconTrash size={16} aria-hidden="true" />
              </IconButton>
            </li>
          ))}
        </ul>
      )}
      {view.may.addresses && (
        <form
          className="hv-rs-add"
          onSubmit={(event) => {
            event.preventDefault();
            void add();
          }}
        >
          <Input
            id={`${id}-new`}
            aria-label={t('room.settings.addresses.addAddress')}
            placeholder={t('room.settings.addresses.addressPlaceholder', { server: serverName })}
            value={draft}
            error={problem ?? undefined}
            disabled={busy}
            onChange={(event) => {
              setDraft(event.target.value);
              setProblem(null);
            }}
          />
          <Button type="submit" variant="secondary" disabled={!draft.trim() || busy}>
            {t('room.settings.addresses.addAddress')}
          </Button>
        </form>
      )}
    </section>
  );
}
