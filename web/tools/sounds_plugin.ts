import type { Plugin } from 'vite';

import { SOUND_SCORES, wavFile } from './interface_sounds';

const PREFIX = '/assets/sounds/';

/** Puts the synthesised interface sounds under /assets/sounds/: emitted into the build, and
 * served by the development server. */
export function interfaceSounds(): Plugin {
  return {
    name: 'halvorsine-interface-sounds',
    generateBundle() {
      for (const [name, score] of Object.entries(SOUND_SCORES)) {
        this.emitFile({ type: 'asset', fileName: `assets/sounds/${name}`, source: wavFile(score) });
      }
    },
    configureServer(server) {
      server.middlewares.use((request, response, next) => {
        const url = (request as { url?: string }).url ?? '';
        const name = url.startsWith(PREFIX) ? url.slice(PREFIX.length) : '';
        const score = SOUND_SCORES[name];
        if (!score) return next();
        response.setHeader('Content-Type', 'audio/wav');
        response.end(wavFile(score));
      });
    },
  };
}
