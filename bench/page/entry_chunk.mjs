// Builds the shipped page into a fresh folder and prints the gzip size of its entry chunk, of
// everything the entry document loads before the first screen (entry, preloaded chunks, styles),
// and of the largest chunks loaded later. Usage: node entry_chunk.mjs <output folder>
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const webDir = path.resolve(here, '../../web');
const outDir = path.resolve(process.argv[2]);
const { build } = await import(pathToFileURL(path.join(webDir, 'node_modules/vite/dist/node/index.js')).href);
await build({ root: webDir, configFile: path.join(webDir, 'vite.config.ts'), mode: 'production', logLevel: 'warn', build: { outDir, emptyOutDir: true } });

const gzip = (file) => zlib.gzipSync(fs.readFileSync(path.join(outDir, file))).length;
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;
const html = fs.readFileSync(path.join(outDir, 'index.html'), 'utf8');
const linked = (pattern) => [...html.matchAll(pattern)].map((match) => match[1].replace(/^\//, ''));
const [entry] = linked(/<script[^>]*type="module"[^>]*src="([^"]+)"/g);
const preloaded = linked(/<link[^>]*rel="modulepreload"[^>]*href="([^"]+)"/g);
const styles = linked(/<link[^>]*rel="stylesheet"[^>]*href="([^"]+)"/g);
const first = [entry, ...preloaded, ...styles];
console.log(`entry chunk ${entry}: ${kib(gzip(entry))} gzip`);
console.log(`first screen (entry, ${preloaded.length} preloaded chunks, ${styles.length} style sheets): ${kib(first.reduce((sum, file) => sum + gzip(file), 0))} gzip`);
const assets = fs.readdirSync(path.join(outDir, 'assets')).map((name) => `assets/${name}`);
const later = assets.filter((file) => file.endsWith('.js') && !first.includes(file)).map((file) => [file, gzip(file)]).sort((x, y) => y[1] - x[1]);
console.log(`loaded later: ${later.length} chunks, ${kib(later.reduce((sum, [, size]) => sum + size, 0))} gzip; largest: ${later.slice(0, 6).map(([file, size]) => `${path.basename(file)} ${kib(size)}`).join(', ')}`);
