/** A view's window on one upload: re-renders on every change of its status or progress. */
import { useSyncExternalStore } from 'react';

import { uploads, type UploadRecord } from './upload_registry';

export function useUploadRecord(id: string | null): UploadRecord | undefined {
  useSyncExternalStore(
    (listener) => (id ? uploads.subscribe(id, listener) : () => undefined),
    () => {
      const record = id ? uploads.get(id) : undefined;
      return record ? `${record.status}|${record.progress}` : '';
    },
  );
  return id ? uploads.get(id) : undefined;
}
