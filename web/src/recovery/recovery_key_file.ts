/** Saving the recovery key as a plain-text file: inside the desktop shell into the downloads
 * folder (the shell answers where), in a browser through its own download. */
import { SHELL_SCHEME, shell as defaultShell, type ShellTransport } from '../shell';

export const RECOVERY_KEY_FILE_NAME = 'halvorsine-recovery-key.txt';

/** Where the file went: a path in the shell, or the browser's downloads. */
export type SavedFile = { where: 'path'; path: string } | { where: 'browser' };

export interface SaveTarget {
  inShell: boolean;
  shell: ShellTransport;
  document: Document;
}

function defaultTarget(): SaveTarget {
  return { inShell: window.location.protocol === SHELL_SCHEME, shell: defaultShell, document };
}

function downloadInBrowser(doc: Document, text: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: 'text/plain;charset=utf-8' }));
  const link = doc.createElement('a');
  link.href = url;
  link.download = RECOVERY_KEY_FILE_NAME;
  link.style.display = 'none';
  doc.body.append(link);
  try {
    link.click();
  } finally {
    link.remove();
    // The download has taken the data by the next turn; the address is not needed after.
    setTimeout(() => URL.revokeObjectURL(url), 0);
  }
}

/** Saves the file whose only content is the key; rejects with the reason it could not. */
export async function saveRecoveryKeyFile(recoveryKey: string, target: SaveTarget = defaultTarget()): Promise<SavedFile> {
  if (target.inShell) {
    const path = await target.shell.invoke<string>('save_download', { name: RECOVERY_KEY_FILE_NAME, text: recoveryKey });
    if (typeof path !== 'string' || !path) throw new Error('the shell did not say where it saved the file');
    return { where: 'path', path };
  }
  downloadInBrowser(target.document, recoveryKey);
  return { where: 'browser' };
}
