/** The pickers in a chunk of their own, loaded the first time one opens. */
import { lazy, Suspense } from 'react';

import type { ComposerMediaPickerProps } from './ComposerMediaPicker';
import type { FloatingEmojiPickerProps } from './FloatingEmojiPicker';

const LazyFloating = lazy(() => import('./FloatingEmojiPicker'));
const LazyMedia = lazy(() => import('./ComposerMediaPicker'));

export function FloatingEmojiPicker(props: FloatingEmojiPickerProps) {
  return (
    <Suspense fallback={null}>
      <LazyFloating {...props} />
    </Suspense>
  );
}

export function ComposerMediaPicker(props: ComposerMediaPickerProps) {
  return (
    <Suspense fallback={null}>
      <LazyMedia {...props} />
    </Suspense>
  );
}
