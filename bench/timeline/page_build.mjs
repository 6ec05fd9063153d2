// Builds the application's page unminified into a folder, for profiles that name the page's
// own functions. Usage: node page_build.mjs <output folder>
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const webDir = path.resolve(here, '../../web');
const { build } = await import(pathToFileURL(path.join(webDir, 'node_modules/vite/dist/node/index.js')).href);
await build({
  root: webDir,
  configFile: path.join(webDir, 'vite.config.ts'),
  mode: 'production',
  logLevel: 'warn',
  build: { outDir: path.resolve(process.argv[2]), emptyOutDir: true, minify: false },
});
