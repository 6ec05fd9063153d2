/** The editor framework and the editor, in a chunk of their own: fetched ahead once the room list
 * is drawn, or with the first composer. */
import { preloadedLazy } from '../app/preloaded_lazy';

const editor = preloadedLazy(() => import('./editor/ComposerEditor').then((module) => module.default));

export const ComposerEditor = editor.Component;
export const preloadComposerEditor = editor.preload;
