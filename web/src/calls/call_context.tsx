/** The page-wide call manager: made once for the signed-in client, read by the room header, the
 * room list, the composer's commands and the call views. */
import { atom, useAtomValue, useSetAtom, useStore } from 'jotai';
import { useEffect, useMemo, useRef, useSyncExternalStore } from 'react';
import { useTranslation } from 'react-i18next';

import { useConfirm, useToast } from '../feedback';
import { playLoop, playSound } from '../notifications/sounds';
import type { HalvorClient } from '../rpc';
import { usePreferences } from '../settings/preferences';
import { roomsByIdAtom } from '../state/rooms';
import { useKeybinds } from '../user_settings/keybinds/keybind_store';
import { CallController } from './call_controller';
import { CallManager, INITIAL_CALL_STATE, type CallUiState, type IncomingCall } from './call_manager';
import type { CallClientLike, CallMember, CallSnapshot } from './call_types';
import { pushToTalkShell } from './push_to_talk_keys';

/** Published by the keeper below; set directly only by tests. */
export const callManagerAtom = atom<CallManager | null>(null);

/** The manager of this window's calls, or null outside a signed-in layout. */
export function useCallManager(): CallManager | null {
  return useAtomValue(callManagerAtom);
}

const noSubscription = () => () => {};

export function useCallState(): CallUiState {
  const manager = useCallManager();
  return useSyncExternalStore(manager?.subscribe ?? noSubscription, manager?.getState ?? (() => INITIAL_CALL_STATE));
}

/** The running call's snapshot (null without a call). */
export function useCallSnapshot(): CallSnapshot | null {
  const manager = useCallManager();
  useCallState();
  const controller = manager?.getController() ?? null;
  return useSyncExternalStore(controller?.subscribe ?? noSubscription, controller?.getSnapshot ?? (() => null));
}

/** Whether the browser engine can hold a call at all (the desktop shell's engine cannot). */
export function mediaCallsPossible(): boolean {
  return typeof RTCPeerConnection === 'function' && !!navigator.mediaDevices?.getUserMedia;
}

/** Makes the signed-in client's call manager and publishes it to the page. */
export function CallManagerKeeper({ client }: { client: HalvorClient }) {
  const { t } = useTranslation();
  const toast = useToast();
  const store = useStore();
  const userId = client.userId<string>();
  // Push-to-talk counts as on when its switch is on and a key is bound.
  const [preferences] = usePreferences();
  const [keybinds] = useKeybinds();
  const pushToTalkBinding = preferences.pushToTalk && keybinds.pushToTalk !== '' ? keybinds.pushToTalk : null;
  const latestBinding = useRef(pushToTalkBinding);
  latestBinding.current = pushToTalkBinding;
  const manager = useMemo(
    () =>
      new CallManager({
        ownUserId: userId,
        rtcSupported: () => client.rtcSupported<boolean>(),
        declineCall: (roomId, eventId) => client.declineCall(roomId, eventId),
        watchIncomingCalls: (listener) => client.watchIncomingCalls((call: IncomingCall) => listener(call)),
        watchCallMembers: (roomId, listener) =>
          client.watchCallMembers(roomId, (members: CallMember[]) => listener(members ?? [])),
        makeController: (roomId) => new CallController(client as unknown as CallClientLike, roomId),
        room: (roomId) => {
          const room = store.get(roomsByIdAtom).get(roomId);
          return room
            ? { isDirect: room.isDirect, isVoice: room.isVoice, callParticipants: room.callParticipants ?? [] }
            : null;
        },
        playSound,
        playLoop,
        errorToast: (message, action) =>
          toast.error(message, action ? { duration: 10_000, actionLabel: action.label, onClick: action.run } : 10_000),
        t: (key, values) => String(t(key as never, values as never)),
        pushToTalkBinding: () => latestBinding.current,
        pushToTalkShell,
        sessionStorage: window.sessionStorage,
      }),
    // One manager per signed-in client; the text and toast functions it holds stay valid.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [client, userId],
  );
  useEffect(() => manager.pushToTalkChanged(), [manager, pushToTalkBinding]);
  const publish = useSetAtom(callManagerAtom);
  useEffect(() => {
    publish(manager);
    manager.watchIncoming();
    const onUnload = () => void manager.hangup();
    window.addEventListener('pagehide', onUnload);
    return () => {
      window.removeEventListener('pagehide', onUnload);
      manager.dispose();
      publish(null);
    };
  }, [manager, publish]);
  return null;
}

export interface CallActions {
  /** Starts a voice call in the room. */
  placeCall(roomId: string): Promise<void>;
  /** Joins a voice room's call, asking first when it would leave another call. */
  joinVoice(roomId: string): Promise<void>;
  hangup(): Promise<void>;
  inCall: boolean;
}

/** The call operations the room views and the composer's commands use; null where calls cannot
 * run. */
export function useCallActions(): CallActions | null {
  const manager = useCallManager();
  const state = useCallState();
  const confirm = useConfirm();
  const { t } = useTranslation();
  return useMemo(() => {
    if (!manager || !mediaCallsPossible()) return null;
    return {
      inCall: !!state.roomId,
      placeCall: (roomId) => manager.start(roomId, { voiceOnly: true, presentation: 'room' }),
      joinVoice: async (roomId) => {
        if (manager.getState().roomId) {
          const ok = await confirm({
            title: t('room.switchVoiceRoom'),
            message: t('room.switchVoiceRoomMessage'),
            confirmLabel: t('room.switch'),
            cancelPrimary: true,
          });
          if (!ok) return;
        }
        await manager.start(roomId, { voiceOnly: true, presentation: 'room' });
      },
      hangup: () => manager.hangup(),
    };
  }, [manager, state.roomId, confirm, t]);
}
