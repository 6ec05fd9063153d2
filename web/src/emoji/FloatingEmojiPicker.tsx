/** The emoji picker floating beside a message's React button or menu item: to the right of an
 * anchor inside a menu, else below it; kept inside the window. */
import { Popover } from '../kit/Popover';
import { EmojiPicker } from './EmojiPicker';

export interface FloatingEmojiPickerProps {
  anchor: HTMLElement;
  roomId: string | null;
  onPick(text: string, url?: string): void;
  onClose(): void;
}

export default function FloatingEmojiPicker({ anchor, roomId, onPick, onClose }: FloatingEmojiPickerProps) {
  const inMenu = !!anchor.closest('[role="menu"]');
  return (
    <Popover anchor={anchor} open onClose={onClose} placement={inMenu ? 'right-start' : 'bottom-start'} className="hv-ep-popover">
      <EmojiPicker roomId={roomId} onPick={onPick} onClose={onClose} />
    </Popover>
  );
}
