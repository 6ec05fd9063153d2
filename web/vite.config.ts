import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

import packageJson from './package.json';
import { interfaceSounds } from './tools/sounds_plugin';
import { versionFile } from './tools/version_file';

// Mode "e2e" adds the bridge and screen share test pages; the shipped build has only the application's page.
// Paths are relative to this folder, where the build runs.
export default defineConfig(({ mode }) => ({
  plugins: [react(), interfaceSounds(), versionFile(packageJson.version)],
  build: {
    rollupOptions: {
      input: {
        main: 'index.html',
        ...(mode === 'e2e' ? { bridge: 'e2e/bridge.html', screenShare: 'e2e/screen_share.html' } : {}),
      },
    },
  },
  test: {
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['src/test_setup.ts'],
    // The theme tests read the token style sheet as text; other style sheets stay empty.
    css: { include: [/tokens\.css/] },
    // Rendering the whole signed-in frame in jsdom is slow on a busy machine.
    testTimeout: 20_000,
  },
}));
