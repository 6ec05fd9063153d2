/** The fields the create-room and create-space dialogs share: name and topic, the address of a
 * public room or space, and whether people of other servers may join. */
import { useTranslation } from 'react-i18next';

import { AUTOFOCUS_ATTRIBUTE } from '../kit/Dialog';
import { Input, TextArea } from '../kit/Input';
import { Spinner } from '../kit/Spinner';
import { SettingsRow, Switch } from '../kit/Switch';

export const NAME_MAX_LENGTH = 255;

/** Shown in place of a creation form until the server's room versions are known. */
export function CreationWaiting() {
  const { t } = useTranslation();
  return (
    <div className="hv-create-waiting" role="status" aria-label={t('common.loading')}>
      <Spinner size={24} />
    </div>
  );
}

/** The name (focused first, at most 255 characters) and the optional topic. */
export function NameAndTopic({
  nameLabel,
  name,
  topic,
  disabled,
  onChange,
}: {
  nameLabel: string;
  name: string;
  topic: string;
  disabled: boolean;
  onChange(part: { name?: string; topic?: string }): void;
}) {
  const { t } = useTranslation();
  return (
    <>
      <Input
        label={nameLabel}
        value={name}
        maxLength={NAME_MAX_LENGTH}
        disabled={disabled}
        onChange={(event) => onChange({ name: event.target.value })}
        {...{ [AUTOFOCUS_ATTRIBUTE]: true }}
      />
      <TextArea
        label={t('room.topic')}
        value={topic}
        rows={2}
        disabled={disabled}
        onChange={(event) => onChange({ topic: event.target.value })}
      />
    </>
  );
}

export function AddressField({
  label,
  value,
  placeholder,
  ownServer,
  disabled,
  onChange,
}: {
  label: string;
  value: string;
  placeholder: string;
  ownServer: string;
  disabled: boolean;
  onChange(value: string): void;
}) {
  const { t } = useTranslation();
  return (
    <Input
      label={label}
      value={value}
      disabled={disabled}
      placeholder={placeholder}
      leadingIcon="#"
      helper={ownServer ? t('room.create.roomAddressNote', { server: ownServer }) : undefined}
      onChange={(event) => onChange(event.target.value)}
    />
  );
}

export function FederationSwitch({
  checked,
  disabled,
  onChange,
}: {
  checked: boolean;
  disabled: boolean;
  onChange(checked: boolean): void;
}) {
  const { t } = useTranslation();
  return (
    <SettingsRow label={t('room.create.federation')} note={t('room.create.federationNote')}>
      <Switch label={t('room.create.federation')} checked={checked} disabled={disabled} onChange={onChange} />
    </SettingsRow>
  );
}
