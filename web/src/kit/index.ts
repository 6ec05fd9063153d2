/** The shared controls of the interface. */
export { Avatar, AvatarView, type AvatarProps, type AvatarSize, type Presence } from './Avatar';
export { avatarColour, avatarHue, avatarInitial } from './avatar_colour';
export { Button, type ButtonProps, type ButtonVariant } from './Button';
export { ContextMenu, ContextMenuHost, useContextMenu } from './ContextMenu';
export { CopyButton } from './CopyButton';
export { AUTOFOCUS_ATTRIBUTE, Dialog, type DialogProps } from './Dialog';
export { clockTime, dayLabel, formatDuration, formatSize, relativeTime } from './format';
export { IconButton, type IconButtonProps } from './IconButton';
export { Input, TextArea, type InputProps, type TextAreaProps } from './Input';
export { KeyCaption, splitKeys } from './KeyCaption';
export { anchorAt, anchorOf, contextMenuAtom, type AnchorRect, type MenuItem, type MenuRequest } from './menu_items';
export { Popover, type PopoverProps } from './Popover';
export { ProductMark } from './ProductMark';
export { ReportMessageModal } from './ReportMessageModal';
export { Select, type SelectOption, type SelectProps } from './Select';
export { Spinner } from './Spinner';
export { SettingsRow, Switch, type SwitchProps } from './Switch';
export { Tooltip, type TooltipProps } from './Tooltip';
