import { i18n } from '../i18n/i18n';
import type { ShellTransport } from '../shell';
import { startScreenShare, type NativeShare } from '../screen_share/start_screen_share';
import {
  DesktopPicker,
  pickerEntries,
  type CaptureSource,
  type PickerChoice,
  type PickerEntry,
} from './desktop_picker';
import { platformOf, type DesktopPlatform } from './platform';

export interface DesktopNotification {
  title: string;
  body: string;
  icon?: string | null;
  roomUrl?: string | null;
}

/** What the shell offers the page beyond the core connection. Code elsewhere tests for it, and
 * for each method, before use, so the page also runs without it. */
export interface DesktopApi {
  showNotification(notification: DesktopNotification): Promise<boolean>;
  /** Answers a function that stops the listening. */
  onOpenRoom(callback: (roomUrl: string) => void): () => void;
  getPendingRoom(): Promise<string | null>;
  getAppVersion(): Promise<string>;
  getPlatform(): DesktopPlatform;
  setTitleBarTheme(colour: string): Promise<void>;
  setPushToTalkKey(code: string | null): Promise<'active' | 'unsupported'>;
  onPushToTalk(callback: (pressed: boolean) => void): () => void;
  getPushToTalkPermission(): Promise<boolean>;
  requestPushToTalkPermission(): Promise<boolean>;
  onUpdateDownloaded(callback: () => void): void;
  installUpdate(): Promise<void>;
  getDesktopSources(options?: { thumbnailSize?: { width: number; height: number } }): Promise<PickerEntry[]>;
  onOpenDesktopPicker(opener: () => void): () => void;
  selectDesktopSource(choice: PickerChoice | null): void;
  screenShareAudioSupported(): Promise<boolean>;
  /** A share of a screen or window through the shell's capture: undefined when the shell
   * cannot capture, null when the user cancelled the picker. */
  startScreenShare(): Promise<NativeShare | null | undefined>;
}

declare global {
  interface Window {
    desktopAPI?: DesktopApi;
  }
}

/** Listens to a shell event; a transport without events (no shell) gives no listener. */
export function listenToShell<T>(shell: ShellTransport, event: string, handler: (payload: T) => void): () => void {
  try {
    return shell.listen<T>(event, handler);
  } catch {
    return () => {};
  }
}

export function makeDesktopApi(shell: ShellTransport, picker: DesktopPicker, userAgent: string): DesktopApi {
  const takePendingRoom = () => shell.invoke<string | null>('take_pending_room');
  return {
    showNotification: ({ title, body, icon, roomUrl }) =>
      shell.invoke<boolean>('show_notification', { title, body, icon: icon ?? null, roomUrl: roomUrl ?? null }),
    onOpenRoom: (callback) =>
      listenToShell(shell, 'open-room', () => {
        takePendingRoom().then(
          (room) => {
            if (room) callback(room);
          },
          () => {},
        );
      }),
    getPendingRoom: takePendingRoom,
    getAppVersion: () => shell.invoke<string>('app_version'),
    getPlatform: () => platformOf(userAgent),
    setTitleBarTheme: async (colour) => {
      await shell.invoke('set_background_color', { color: colour }).catch(() => {});
    },
    setPushToTalkKey: (code) => shell.invoke('push_to_talk_set_key', { code }),
    onPushToTalk: (callback) => listenToShell<boolean>(shell, 'push-to-talk', (pressed) => callback(pressed === true)),
    getPushToTalkPermission: () => shell.invoke<boolean>('push_to_talk_permission', { prompt: false }),
    requestPushToTalkPermission: () => shell.invoke<boolean>('push_to_talk_permission', { prompt: true }),
    onUpdateDownloaded: (callback) => {
      listenToShell(shell, 'update-downloaded', () => callback());
      shell.invoke<boolean>('update_ready').then(
        (ready) => {
          if (ready === true) callback();
        },
        () => {},
      );
    },
    installUpdate: async () => {
      await shell.invoke('install_update');
    },
    getDesktopSources: async (options) => {
      const size = options?.thumbnailSize ?? { width: 320, height: 180 };
      const sources = await shell.invoke<CaptureSource[]>('desktop_sources', {
        width: size.width,
        height: size.height,
      });
      return pickerEntries(sources ?? [], (number) => i18n.t('desktopPicker.screenNumber', { number }));
    },
    onOpenDesktopPicker: (opener) => picker.onOpen(opener),
    selectDesktopSource: (choice) => picker.answer(choice),
    screenShareAudioSupported: async () =>
      (await shell.invoke<{ audio?: boolean }>('screen_capture_supported'))?.audio === true,
    startScreenShare: () => startScreenShare(shell, { openPicker: () => picker.open() }),
  };
}
