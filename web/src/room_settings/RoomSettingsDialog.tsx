/** The settings dialog of a room or a space, opened through `roomSettingsOpenAtom`: general
 * data and access, members with knocks and bans, the roles-and-permissions matrix and the
 * room's widgets. Every write goes to the core; the settings are read again after each one,
 * and changes made elsewhere arrive through the room's state notices. */
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useAtom, useAtomValue } from 'jotai';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';

import { roomPath } from '../app/room_paths';
import { errorText, useConfirm, useToast } from '../feedback';
import { useMembers, useMembersInState, useRoomSettings, useRoomSummary, type Member, type MemberEntry } from '../hooks/core_queries';
import { maySendState, userLevel } from '../hooks/permissions';
import { queryKeys } from '../hooks/query_keys';
import { parentsOf } from '../hooks/space_graph';
import { useClient, useOwnUserId } from '../hooks/use_client';
import { classNames } from '../kit/class_names';
import { Dialog } from '../kit/Dialog';
import { Spinner } from '../kit/Spinner';
import { spaceGraphAtom } from '../state/rooms';
import { roomName } from '../state/room_records';
import { withAdded, withMain, withRemoved } from './addresses';
import { BRIDGE_EVENT_TYPES, bridgesOf, type Bridge } from './bridges';
import { GeneralTab, type GeneralActions } from './GeneralTab';
import { MembersTab } from './MembersTab';
import { roomSettingsOpenAtom } from './open_state';
import type { PowerContent } from './power_matrix';
import { RolesTab } from './RolesTab';
import { settingsView, type AccessRule } from './settings_model';
import { editorText, newWidgetId } from './widget_editor';
import { WidgetEditorModal } from './WidgetEditorModal';
import { WidgetFrame } from './WidgetFrame';
import { WidgetsTab, type RoomWidget } from './WidgetsTab';
import './room_settings.css';

type Tab = 'general' | 'members' | 'roles' | 'widgets';

const TAB_LABELS = {
  general: 'room.settings.general.title',
  members: 'common.members',
  roles: 'room.settings.permissions.title',
  widgets: 'room.settings.widgets.title',
} as const satisfies Record<Tab, string>;

function developerMode(): boolean {
  try {
    return localStorage.getItem('hv_developer_mode') === 'true';
  } catch {
    return false;
  }
}

/** The room's bridges, read again with the settings whenever the room's state changes; empty
 * while loading or when the read fails. */
function useBridges(roomId: string, active: boolean): Bridge[] {
  const client = useClient();
  const query = useQuery({
    queryKey: [...queryKeys.roomSettings(roomId), 'bridges'],
    queryFn: async () => {
      const lists = await Promise.all(BRIDGE_EVENT_TYPES.map((type) => client.stateEventsOfType<unknown[]>(roomId, type)));
      return bridgesOf(lists);
    },
    enabled: active,
  });
  return query.data ?? [];
}

/** The room's widgets as the core streams them; empty until the first list. */
function useWidgets(roomId: string, active: boolean): RoomWidget[] {
  const client = useClient();
  const [widgets, setWidgets] = useState<RoomWidget[]>([]);
  useEffect(() => {
    if (!active) return;
    const subscription = client.watchWidgets(roomId, (list: RoomWidget[]) => setWidgets(list));
    return () => subscription.cancel();
  }, [client, roomId, active]);
  return widgets;
}

export function RoomSettingsDialog() {
  const [roomId, setRoomId] = useAtom(roomSettingsOpenAtom);
  if (!roomId) return null;
  return <OpenSettings key={roomId} roomId={roomId} onClose={() => setRoomId(null)} />;
}

function OpenSettings({ roomId, onClose }: { roomId: string; onClose(): void }) {
  const { t } = useTranslation();
  const client = useClient();
  const userId = useOwnUserId();
  const queries = useQueryClient();
  const navigate = useNavigate();
  const toast = useToast();
  const confirm = useConfirm();
  const graph = useAtomValue(spaceGraphAtom);
  const summary = useRoomSummary(roomId);
  const settings = useRoomSettings(roomId);
  const [tab, setTab] = useState<Tab>('general');
  const developer = developerMode();
  const widgetList = useWidgets(roomId, developer && tab === 'widgets');
  const [editedWidget, setEditedWidget] = useState<{ widget: RoomWidget | null; text: string } | null>(null);
  const [openWidget, setOpenWidget] = useState<RoomWidget | null>(null);
  const bridges = useBridges(roomId, tab === 'general' && !!settings.data && settings.data.isSpace !== true);
  const joined = useMembers(roomId);
  const knocking = useMembersInState(roomId, 'knock');
  const banned = useMembersInState(roomId, 'ban');

  const reload = () => queries.invalidateQueries({ queryKey: queryKeys.roomSettings(roomId) });
  const reloadMembers = () => queries.invalidateQueries({ queryKey: ['membersIn', roomId] });
  // Runs a write; on failure shows the text and rejects, so the view keeps what was typed.
  const write = async (work: () => Promise<unknown>, failure: (error: string) => string) => {
    try {
      await work();
    } catch (error) {
      toast.error(failure(errorText(error)));
      throw error;
    } finally {
      void reload();
    }
  };

  const view = settings.data ? settingsView(settings.data, roomId, userId) : null;
  const title = view?.isSpace ? t('room.space.settings.title') : t('room.settings.title');
  const serverName = userId.slice(userId.indexOf(':') + 1);
  const inSpace = parentsOf(graph, roomId).length > 0;

  const general: GeneralActions | null = view && {
    save: (changes) =>
      write(async () => {
        const work: Promise<unknown>[] = [];
        if (changes.name !== undefined) work.push(client.setRoomName(roomId, changes.name));
        if (changes.topic !== undefined) work.push(client.setRoomTopic(roomId, changes.topic));
        if (changes.access !== undefined) work.push(client.setJoinRule(roomId, changes.access, allowedSpaces(changes.access)));
        await Promise.all(work);
        toast.success(t('room.settings.general.saved'));
      }, (error) => t('common.saveFailed', { error })),
    setAvatar: (file) =>
      write(async () => {
        const bytes = new Uint8Array(await file.arrayBuffer());
        await client.setRoomAvatar(roomId, bytes, file.type || 'image/png');
      }, (error) => t('common.saveFailed', { error })),
    removeAvatar: async () => {
      const yes = await confirm({
        title: t('common.removeAvatar'),
        message: t('common.removeAvatarConfirm'),
        confirmLabel: t('common.remove'),
        danger: true,
      });
      if (yes) await write(() => client.removeRoomAvatar(roomId), (error) => t('common.saveFailed', { error }));
    },
    setHistory: (value) => write(() => client.setHistoryVisibility(roomId, value), (error) => t('room.settings.security.historyFailed', { error })),
    enableEncryption: async () => {
      const message = view.access === 'public'
        ? `${t('room.settings.general.encryptionPublicRoomWarning')}\n\n${t('room.settings.general.encryptionConfirm')}`
        : t('room.settings.general.encryptionConfirm');
      const yes = await confirm({ title: t('room.settings.general.encryptionTitle'), message, confirmLabel: t('room.settings.general.encryptionEnable') });
      if (yes) await write(() => client.enableEncryption(roomId), (error) => t('room.settings.general.encryptionEnableFailed', { error }));
    },
    addAddress: async (alias) => {
      try {
        await client.addRoomAlias(roomId, alias);
      } catch (error) {
        const text = errorText(error);
        throw new Error(text.includes('already in use') || text.includes('M_ROOM_IN_USE') ? t('room.settings.addresses.aliasInUse') : text);
      }
      if (!view.isSpace) {
        const next = withAdded({ main: view.main, alternatives: view.alternatives }, alias);
        await write(() => client.setCanonicalAlias(roomId, next.main, next.alternatives), (error) => t('room.settings.addresses.failed', { error }));
      } else {
        void reload();
      }
    },
    makeMain: (alias) => {
      const next = view.isSpace ? { main: alias, alternatives: [] } : withMain({ main: view.main, alternatives: view.alternatives }, alias);
      return write(() => client.setCanonicalAlias(roomId, next.main, next.alternatives), (error) => t('room.settings.addresses.failed', { error }));
    },
    removeAddress: (alias) =>
      write(async () => {
        await client.removeRoomAlias(alias);
        if (view.isSpace) return;
        const next = withRemoved({ main: view.main, alternatives: view.alternatives }, alias);
        await client.setCanonicalAlias(roomId, next.main, next.alternatives);
      }, (error) => t('room.settings.addresses.failed', { error })),
    upgrade: async () => {
      const yes = await confirm({ title: t('room.upgrade.title'), message: t('room.upgrade.confirm'), confirmLabel: t('room.upgrade.button') });
      if (!yes) return;
      let replacement = '';
      await write(async () => {
        const capabilities = await client.serverCapabilities<{ defaultRoomVersion: string }>();
        replacement = await client.upgradeRoom<string>(roomId, capabilities.defaultRoomVersion);
      }, (error) => t('room.upgrade.failed', { error }));
      await followUpgrade(replacement);
      onClose();
      navigate(roomPath({ id: replacement, isSpace: false, isDirect: false }));
    },
  };

  // Brings the members of a room that is not public along, and puts the new room into every
  // space that listed the old one; a failure there leaves the upgrade standing.
  async function followUpgrade(replacement: string) {
    const settled = (work: Promise<unknown>) => work.catch(() => undefined);
    if (view?.access !== 'public') {
      const members = await client.members<Member[]>(roomId).catch(() => [] as Member[]);
      const others = members.filter((member) => !member.isInvite && member.userId !== userId);
      await Promise.all(others.map((member) => settled(client.invite(replacement, member.userId))));
    }
    await Promise.all(parentsOf(graph, roomId).map((space) => settled(client.addToSpace(space, replacement, false))));
  }

  // The space that lists the room lets its members in under a restricted rule.
  function allowedSpaces(access: AccessRule): string[] {
    if (access !== 'restricted') return [];
    const parent = parentsOf(graph, roomId)[0];
    return parent ? [parent] : [];
  }

  const level = view?.ownLevel ?? 0;
  const banLevel = typeof view?.powerLevels.ban === 'number' ? (view.powerLevels.ban as number) : 50;
  const members = view && (
    <MembersTab
      memberCount={summary?.memberCount ?? 0}
      joined={joined.data ?? []}
      levelOf={(member) => userLevel(settings.data, member)}
      knocking={level >= 50 ? (knocking.data ?? []) : null}
      banned={level >= banLevel ? (banned.data ?? []) : null}
      mayAnswerKnocks={level >= 50}
      mayUnban={(member) => level >= banLevel && level > userLevel(settings.data, member)}
      actions={{
        accept: (member) => write(() => client.acceptKnock(roomId, member), (error) => t('room.members.approveFailed', { error })).finally(reloadMembers),
        reject: (member) => write(() => client.rejectKnock(roomId, member, null), (error) => t('room.members.rejectFailed', { error })).finally(reloadMembers),
        unban: async (member: MemberEntry) => {
          const name = member.displayName || member.userId;
          const yes = await confirm({
            title: t('room.members.unbanConfirm', { name }),
            message: t('room.members.unbanConfirmMessage', { name }),
            confirmLabel: t('room.members.unban'),
          });
          if (yes) await write(() => client.unban(roomId, member.userId, null), (error) => t('room.members.unbanFailed', { error })).finally(reloadMembers);
        },
      }}
    />
  );

  const roles = view && (
    <RolesTab
      isSpace={view.isSpace}
      content={view.powerLevels}
      ownLevel={view.ownLevel}
      mayChange={view.may.permissions}
      save={async (content: PowerContent) => {
        const yes = await confirm({
          title: t('room.settings.permissions.confirmTitle'),
          message: t('room.settings.permissions.confirmMessage'),
          confirmLabel: t('room.settings.permissions.confirmDanger'),
          danger: true,
        });
        if (!yes) throw new Error('cancelled');
        await write(() => client.setPowerLevels(roomId, content), (error) => t('room.settings.permissions.saveFailed', { error }));
      }}
    />
  );

  const widgets = view && (
    <WidgetsTab
      widgets={widgetList}
      mayModify={maySendState(settings.data, userId, 'm.room.widget')}
      open={setOpenWidget}
      edit={(widget) => {
        const template: RoomWidget = { id: newWidgetId(), kind: 'm.custom', url: '', name: '', data: {} };
        setEditedWidget({ widget, text: editorText(widget ?? template, userId) });
      }}
      remove={async (widget) => {
        const name = widget.name || widget.kind;
        const yes = await confirm({
          title: t('room.settings.widgets.removeWidgetTitle'),
          message: t('room.settings.widgets.removeWidgetConfirm', { name }),
          confirmLabel: t('common.remove'),
          danger: true,
        });
        if (yes) await write(() => client.removeWidget(roomId, widget.id), (error) => t('room.settings.widgets.widgetRemoveFailed', { error }));
      }}
    />
  );
  const editor = editedWidget && (
    <WidgetEditorModal
      stateKey={editedWidget.widget?.id ?? null}
      initialName={editedWidget.widget?.name ?? ''}
      initialText={editedWidget.text}
      save={(stateKey, content) =>
        write(() => client.setStateEvent(roomId, 'm.room.widget', stateKey, content), (error) => t('room.settings.widgets.widgetSaveFailed', { error }))
      }
      onClose={() => setEditedWidget(null)}
    />
  );
  const tabs: Tab[] = ['general', 'members', 'roles', ...(developer && !view?.isSpace ? (['widgets'] as const) : [])];

  return (
    <Dialog open onClose={onClose} title={summary ? `${title} · ${roomName(summary)}` : title} size="xl" className="hv-rs-dialog hv-dialog-paged">
      {summary?.isInvite ? (
        <p className="hv-dialog-text">{t('room.settings.invitedOnly')}</p>
      ) : !view || !general ? (
        settings.isError ? (
          <p className="hv-dialog-text" role="alert">
            {t('room.settings.loadFailed', { error: errorText(settings.error) })}
          </p>
        ) : (
          <div className="hv-rs-loading">
            <Spinner />
          </div>
        )
      ) : (
        <div className="hv-rs-layout">
          <nav className="hv-rs-tabs" role="tablist" aria-label={title}>
            {tabs.map((name) => (
              <button
                key={name}
                type="button"
                role="tab"
                aria-selected={tab === name}
                className={classNames('hv-page-tab hv-rs-tab', tab === name && 'hv-page-tab-active')}
                onClick={() => setTab(name)}
              >
                {t(TAB_LABELS[name])}
              </button>
            ))}
          </nav>
          <div className="hv-rs-content" role="tabpanel">
            {tab === 'general' && (
              <GeneralTab
                view={view}
                inSpace={inSpace}
                serverName={serverName}
                developerMode={developer}
                bridges={view.isSpace ? [] : bridges}
                actions={general}
              />
            )}
            {tab === 'members' && members}
            {tab === 'roles' && roles}
            {tab === 'widgets' && widgets}
          </div>
        </div>
      )}
      {editor}
      {openWidget && <WidgetFrame roomId={roomId} widget={openWidget} userId={userId} onClose={() => setOpenWidget(null)} />}
    </Dialog>
  );
}
