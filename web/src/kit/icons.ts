/** The icons of the interface: the Tabler set (MIT), one import place so the set can change. */
export {
  IconAlertCircle,
  IconAlertTriangle,
  IconCheck,
  IconChevronDown,
  IconChevronRight,
  IconCircleCheck,
  IconCopy,
  IconEye,
  IconEyeOff,
  IconInfoCircle,
  IconLoader2,
  IconLogout,
  IconMinus,
  IconQrcode,
  IconSquare,
  IconX,
} from '@tabler/icons-react';
export type { Icon, TablerIcon } from '@tabler/icons-react';
