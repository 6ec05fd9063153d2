import type { ShellTransport } from './transport';

/** The attribute that makes dragging an element move the window. */
export const DRAG_REGION_ATTRIBUTE = 'data-shell-drag-region';

/** Starts a window drag when the primary button goes down on an element marked as a drag
 * region itself (not on a button or field inside it). Returns the remover. */
export function installDragRegions(shell: ShellTransport, root: Document = document): () => void {
  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 0 || event.detail > 1) return;
    const target = event.target as Element | null;
    if (!target?.hasAttribute?.(DRAG_REGION_ATTRIBUTE)) return;
    event.preventDefault();
    shell.invoke('window_start_drag').catch(() => {});
  };
  root.addEventListener('mousedown', onMouseDown);
  return () => root.removeEventListener('mousedown', onMouseDown);
}
