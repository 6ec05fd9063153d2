/** The device menu beside the microphone and camera buttons: a row per kind of device showing
 * the current one, a list to choose another, and the input and output volume sliders. */
import { Room } from 'livekit-client';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { classNames } from '../kit/class_names';
import { IconCheck, IconChevronDown } from '../kit/icons';
import { Popover } from '../kit/Popover';
import { readValue, writeValue } from '../settings/local_value';
import { CALL_DEVICES_KEY, CALL_VOLUMES_KEY } from './call_manager';
import type { CallController } from './call_controller';
import type { CallDevices } from './call_types';
import { VolumeSlider } from './VolumeSlider';

type Kind = 'audioinput' | 'audiooutput' | 'videoinput';
const ROW_TEXT = {
  audioinput: 'call.inputDevice',
  audiooutput: 'call.outputDevice',
  videoinput: 'call.camera',
} as const;
const ALIASES = new Set(['default', 'communications']);

export interface ListedDevice {
  deviceId: string;
  groupId: string;
  label: string;
}

/** The devices of a kind as the menu lists them: without the "default" and "communications"
 * entries, and each unnamed one called by its kind and position. */
export function listedDevices(devices: readonly MediaDeviceInfo[], unnamed: string): ListedDevice[] {
  return devices
    .filter((device) => !ALIASES.has(device.deviceId))
    .map((device, index) => ({
      deviceId: device.deviceId,
      groupId: device.groupId,
      label: device.label || `${unnamed} ${index + 1}`,
    }));
}

/** The listed device that is in use: the active or stored one, an alias resolved through its
 * group, else the first. */
export function currentDevice(
  listed: readonly ListedDevice[],
  all: readonly MediaDeviceInfo[],
  chosen: string | undefined,
): ListedDevice | null {
  const id = chosen ?? 'default';
  if (ALIASES.has(id)) {
    const alias = all.find((device) => device.deviceId === id);
    const match = alias && listed.find((device) => device.groupId === alias.groupId);
    if (match) return match;
  }
  return listed.find((device) => device.deviceId === id) ?? listed[0] ?? null;
}

function useDevices(kinds: readonly Kind[], open: boolean) {
  const [devices, setDevices] = useState<Record<Kind, MediaDeviceInfo[]>>({ audioinput: [], audiooutput: [], videoinput: [] });
  useEffect(() => {
    if (!open) return;
    let live = true;
    const read = async () => {
      const next = { audioinput: [], audiooutput: [], videoinput: [] } as Record<Kind, MediaDeviceInfo[]>;
      for (const kind of kinds) next[kind] = await Room.getLocalDevices(kind, true).catch(() => []);
      if (live) setDevices(next);
    };
    void read();
    navigator.mediaDevices?.addEventListener('devicechange', read);
    return () => {
      live = false;
      navigator.mediaDevices?.removeEventListener('devicechange', read);
    };
  }, [kinds, open]);
  return devices;
}

function DeviceRow({
  kind,
  devices,
  controller,
  onChosen,
}: {
  kind: Kind;
  devices: MediaDeviceInfo[];
  controller: CallController | null;
  onChosen(): void;
}) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const listed = listedDevices(devices, t(ROW_TEXT[kind]));
  const stored = readValue<CallDevices>(CALL_DEVICES_KEY, {})[kind];
  const current = currentDevice(listed, devices, controller?.getActiveDevice(kind) ?? stored);
  const choose = (deviceId: string) => {
    writeValue(CALL_DEVICES_KEY, { ...readValue<CallDevices>(CALL_DEVICES_KEY, {}), [kind]: deviceId });
    void controller?.switchDevice(kind, deviceId);
    onChosen();
  };
  return (
    <div className="hv-call-device-row" data-kind={kind}>
      <button
        type="button"
        className="hv-call-device-row-head"
        disabled={listed.length === 0}
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <span className="hv-call-device-row-title">{t(ROW_TEXT[kind])}</span>
        <span className="hv-call-device-row-current">{current?.label ?? t('call.noDevices')}</span>
        <IconChevronDown size={14} aria-hidden="true" />
      </button>
      {open && (
        <ul className="hv-call-device-list" role="listbox" aria-label={t(ROW_TEXT[kind])}>
          {listed.map((device) => (
            <li key={device.deviceId}>
              <button
                type="button"
                role="option"
                aria-selected={device.deviceId === current?.deviceId}
                className={classNames('hv-call-device-option', device.deviceId === current?.deviceId && 'hv-call-device-option-current')}
                onClick={() => choose(device.deviceId)}
              >
                <span>{device.label}</span>
                {device.deviceId === current?.deviceId && <IconCheck size={14} aria-hidden="true" />}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

const AUDIO_KINDS: readonly Kind[] = ['audioinput', 'audiooutput'];
const VIDEO_KINDS: readonly Kind[] = ['videoinput'];

export function DeviceMenu({ kind, controller }: { kind: 'audio' | 'video'; controller: CallController | null }) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const anchor = useRef<HTMLButtonElement>(null);
  const kinds = kind === 'audio' ? AUDIO_KINDS : VIDEO_KINDS;
  const devices = useDevices(kinds, open);
  const volumes = readValue<{ input?: number; output?: number }>(CALL_VOLUMES_KEY, {});
  const setVolume = (which: 'input' | 'output', value: number) => {
    writeValue(CALL_VOLUMES_KEY, { ...readValue(CALL_VOLUMES_KEY, {}), [which]: value });
    if (which === 'input') void controller?.setInputVolume(value);
    else controller?.setOutputVolume(value);
  };
  return (
    <>
      <button
        ref={anchor}
        type="button"
        className="hv-call-caret"
        aria-label={t(kind === 'audio' ? 'call.audioSettings' : 'call.cameraSettings')}
        aria-expanded={open}
        data-testid={`call-${kind}-devices`}
        onClick={() => setOpen(!open)}
      >
        <IconChevronDown size={14} stroke={2.5} aria-hidden="true" />
      </button>
      <Popover anchor={anchor.current} open={open} onClose={() => setOpen(false)} placement="top" className="hv-call-device-menu">
        {kinds
          .filter((each) => each !== 'audiooutput' || devices.audiooutput.length > 0)
          .map((each) => (
            <DeviceRow key={each} kind={each} devices={devices[each]} controller={controller} onChosen={() => setOpen(false)} />
          ))}
        {kind === 'audio' && (
          <div className="hv-call-device-volumes">
            <VolumeSlider label={t('call.inputVolume')} value={volumes.input ?? 1} max={2} onChange={(v) => setVolume('input', v)} />
            <VolumeSlider label={t('call.outputVolume')} value={volumes.output ?? 1} onChange={(v) => setVolume('output', v)} />
          </div>
        )}
      </Popover>
    </>
  );
}
