// Builds what the dev host serves to the end-to-end tests into one folder: the page in its test
// build (the application's page and the bridge test page) and, below /probe/, the RPC client
// probe, and the GIF search's loopback stand-in. Uses the page's own Vite. Usage: node build_pages.mjs <output folder>
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { GIF_STUB_BASE, GIF_STUB_KEY, writeGifStub } from './gif_stub.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const webDir = path.resolve(here, '../../web');
const outDir = path.resolve(process.argv[2] ?? '');
if (!process.argv[2]) {
  console.error('usage: node build_pages.mjs <output folder>');
  process.exit(2);
}

const viteEntry = path.join(webDir, 'node_modules/vite/dist/node/index.js');
if (!fs.existsSync(viteEntry)) {
  console.error(`the page's packages are not installed: ${viteEntry} is missing`);
  process.exit(1);
}
const { build } = await import(pathToFileURL(viteEntry).href);

// The GIF search of the test build asks the loopback stand-in that the dev host serves.
process.env.VITE_GIF_API_BASE = GIF_STUB_BASE;
process.env.VITE_GIF_API_KEY = GIF_STUB_KEY;

await build({
  root: webDir,
  configFile: path.join(webDir, 'vite.config.ts'),
  mode: 'e2e',
  logLevel: 'warn',
  build: { outDir, emptyOutDir: true },
});
writeGifStub(outDir);
await build({
  root: path.join(here, 'probe'),
  configFile: false,
  base: '/probe/',
  logLevel: 'warn',
  build: { outDir: path.join(outDir, 'probe'), emptyOutDir: true },
});
