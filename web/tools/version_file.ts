import type { Plugin } from 'vite';

/** Puts the page's version into the build as /version.txt: a running page compares it with its
 * own to tell that a newer page was deployed. */
export function versionFile(version: string): Plugin {
  return {
    name: 'halvorsine-version-file',
    generateBundle() {
      this.emitFile({ type: 'asset', fileName: 'version.txt', source: `${version}\n` });
    },
  };
}
