/** The icons of the conversation view: the kit's, and the few only it uses. */
export { IconArrowBackUp, IconArrowDown, IconDots, IconEyeOff, IconMessageCircle, IconPencil, IconPin, IconPhone } from '../kit/icons';
export { IconMoodSmile } from '@tabler/icons-react';
