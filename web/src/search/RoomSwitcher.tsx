import { atom, useAtom } from 'jotai';
import { useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { useClient } from '../app/client_context';
import { errorText, useToast } from '../feedback';
import type { HalvorClient } from '../rpc';
import type { RoomSettings } from '../hooks/core_queries';
import { maySendState } from '../hooks/permissions';
import { SPACE_CHILD_EVENT } from '../spaces/space_tree';
import { ancestorsOf, indexGraph, type GraphIndex } from '../spaces/space_tree';
import { useAllSpaces, useLiveRoomsWhile, useSpaceGraph } from '../spaces/live_state';
import { RoomSwitcherView } from './RoomSwitcherView';
import { switchTargets, type SwitchTarget } from './switch_targets';

/** What the picker is open for: forwarding a message, or adding to a space. */
export type PickerRequest =
  | { type: 'forward'; eventType: string; content: unknown }
  | { type: 'add'; spaceId: string; spaceName: string; kind: 'room' | 'subspace' };

/** Setting a request opens the picker; it clears it itself when done. */
export const roomPickerAtom = atom<PickerRequest | null>(null);

/** The targets a request may choose from. */
export function pickerCandidates(request: PickerRequest, targets: readonly SwitchTarget[], graph: GraphIndex): SwitchTarget[] {
  if (request.type === 'forward') return targets.filter((target) => target.kind !== 'space' && !target.isVoice);
  const children = new Set((graph.get(request.spaceId)?.children ?? []).map((link) => link.roomId));
  const ancestors = ancestorsOf(request.spaceId, graph);
  const kind = request.kind === 'room' ? 'room' : 'space';
  return targets.filter(
    (target) =>
      target.kind === kind &&
      target.roomId !== request.spaceId &&
      !children.has(target.roomId) &&
      !(kind === 'space' && ancestors.has(target.roomId)),
  );
}

/** Carries out a choice; a refusal (no right to add children) or a failure is thrown. */
export async function carryOut(client: HalvorClient, userId: string, request: PickerRequest, target: SwitchTarget): Promise<void> {
  if (request.type === 'forward') {
    await client.sendEvent(target.roomId, request.eventType, request.content);
    return;
  }
  const settings = await client.roomSettings<RoomSettings>(request.spaceId);
  if (!maySendState(settings, userId, SPACE_CHILD_EVENT)) throw new Error('insufficient permissions');
  await client.addToSpace(request.spaceId, target.roomId, false);
}

/** The room picker dialog, open while a request is set. */
export function RoomSwitcher() {
  const { t } = useTranslation();
  const client = useClient();
  const toast = useToast();
  const [request, setRequest] = useAtom(roomPickerAtom);
  const [busyId, setBusyId] = useState<string | null>(null);
  const rooms = useLiveRoomsWhile(request !== null);
  const spaces = useAllSpaces();
  const graph = useSpaceGraph();
  const graphIndex = useMemo(() => indexGraph(graph), [graph]);
  const targets = useMemo(() => switchTargets(rooms, spaces), [rooms, spaces]);
  const candidates = useMemo(
    () => (request ? pickerCandidates(request, targets, graphIndex) : []),
    [request, targets, graphIndex],
  );

  const close = () => {
    setBusyId(null);
    setRequest(null);
  };
  const onChoose = (target: SwitchTarget) => {
    if (!request || busyId !== null) return;
    setBusyId(target.roomId);
    carryOut(client, client.userId<string>(), request, target).then(close, (error) => {
      setBusyId(null);
      const key =
        request.type === 'forward'
          ? 'timeline.forwardFailed'
          : request.kind === 'room'
            ? 'room.space.addExistingRoomFailed'
            : 'room.space.addExistingSubSpaceFailed';
      toast.error(t(key, { error: errorText(error) }));
    });
  };

  const adding = request?.type === 'add' ? request : null;
  const sub = adding?.kind === 'subspace';
  return (
    <RoomSwitcherView
      open={request !== null}
      title={
        adding ? t(sub ? 'room.space.addExistingSubSpace' : 'room.space.addExistingRoom') : t('timeline.forwardPickerTitle')
      }
      subtitle={adding?.spaceName ?? null}
      placeholder={
        adding
          ? t(sub ? 'room.space.addExistingSubSpaceSearchPlaceholder' : 'room.space.addExistingRoomSearchPlaceholder')
          : t('timeline.forwardSearchPlaceholder')
      }
      candidates={candidates}
      order={adding ? 'name' : 'activity'}
      busyId={busyId}
      emptyText={
        adding ? t(sub ? 'room.space.addExistingSubSpaceEmpty' : 'room.space.addExistingRoomEmpty') : t('roomSwitcher.noResults')
      }
      noResultsText={
        adding
          ? t(sub ? 'room.space.addExistingSubSpaceNoResults' : 'room.space.addExistingRoomNoResults')
          : t('roomSwitcher.noResults')
      }
      openHint={adding ? undefined : t('timeline.forwardHint')}
      onChoose={onChoose}
      onClose={close}
    />
  );
}
