/** The editor framework and the editor, in a chunk of their own loaded with the first composer. */
import { lazy } from 'react';

export const ComposerEditor = lazy(() => import('./editor/ComposerEditor'));
