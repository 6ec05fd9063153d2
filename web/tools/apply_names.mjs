#!/usr/bin/env node
/**
 * Moves the page's texts and components to their current names, from the table in
 * `name_table.json` alone:
 *
 * - `keys`: [old key, new key] rows, in the order the text tables list their keys. A new key of
 *   null drops the text; a row whose two keys are equal only places the key. Both text tables are
 *   rewritten with the moved keys (a text already under the new key wins over a moved one), and
 *   every string literal in the sources that is a moved key (or the base of a moved `_one`/`_other`
 *   pair) is rewritten.
 * - `texts`: { key: { en, de } } written by hand; they replace whatever the tables hold there.
 * - `components`: { from, to, files: [[old path, new path]], inMovedFile: [[old, new]] }: the files
 *   move, relative imports of them follow, and the identifier `from` (alone or as the start of a
 *   longer one, such as `FromProps`) becomes `to` in every source. `inMovedFile` renames identifiers
 *   inside the files only as they move (a local name that `to` would otherwise collide with).
 *
 * Running it again changes nothing, so a branch made before the move is brought over by running
 * it there: `node web/tools/apply_names.mjs` from the repository's root (or `--check` to only
 * report what would change, exiting 1 when something would).
 */
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const TOOLS = path.dirname(fileURLToPath(import.meta.url));
const WEB = path.dirname(TOOLS);
const ROOT = path.dirname(WEB);
const TABLE_FILE = path.join(TOOLS, 'name_table.json');
const TEXTS_DIR = path.join(WEB, 'src', 'i18n');
const LANGUAGES = ['en', 'de'];

/** Where sources that name keys or components live, relative to the repository's root. */
const SOURCE_ROOTS = ['web/src', 'web/e2e', 'tests/e2e-web', 'tests/e2e-shell'];
const SOURCE_EXTENSIONS = new Set(['.ts', '.tsx', '.mjs', '.js']);
const DOC_FILES = ['README.md'];

const PLURAL = /_(one|other)$/;
const KEY_LITERAL = /(['"`])([A-Za-z][\w]*(?:\.[\w]+)+)\1/g;
const IDENTIFIER = /^[A-Za-z_$][\w$]*$/;

class TableError extends Error {}

function readTable() {
  let table;
  try {
    table = JSON.parse(fs.readFileSync(TABLE_FILE, 'utf8'));
  } catch (error) {
    throw new TableError(`${path.relative(ROOT, TABLE_FILE)} cannot be read: ${error.message}`);
  }
  const keys = table.keys ?? [];
  const moves = new Map();
  for (const [from, to] of keys) {
    if (from === to) continue;
    if (moves.has(from)) throw new TableError(`the key ${from} is moved twice`);
    moves.set(from, to);
  }
  for (const to of moves.values()) {
    if (to !== null && moves.has(to)) throw new TableError(`the key ${to} is both a new name and moved away`);
  }
  return { keys, moves, texts: table.texts ?? {}, components: table.components ?? [] };
}

// ---------------------------------------------------------------------------------------------
// Text tables

/** Evaluates a text table module (plain data with type annotations) and answers its export. */
function loadTextTable(file, exportName) {
  const require = createRequire(path.join(WEB, 'package.json'));
  const ts = require('typescript');
  const source = fs.readFileSync(file, 'utf8');
  const js = ts.transpileModule(source, { compilerOptions: { module: ts.ModuleKind.CommonJS, target: ts.ScriptTarget.ES2022 } }).outputText;
  const module = { exports: {} };
  new Function('module', 'exports', 'require', js)(module, module.exports, () => ({}));
  const table = module.exports[exportName];
  if (!table || typeof table !== 'object') throw new TableError(`${path.relative(ROOT, file)} exports no table ${exportName}`);
  return table;
}

function flatten(table, prefix = '', into = new Map()) {
  for (const [name, value] of Object.entries(table)) {
    const key = prefix ? `${prefix}.${name}` : name;
    if (typeof value === 'string' || Array.isArray(value)) into.set(key, value);
    else flatten(value, key, into);
  }
  return into;
}

/** The flat table after the moves, in the table's order, then the remaining keys as they were. */
function movedTexts(flat, language, { keys, moves, texts }) {
  const moved = new Map();
  for (const [from, to] of moves) {
    if (to === null || !flat.has(from)) continue;
    const stays = flat.has(to) && !moves.has(to);
    if (!stays && !moved.has(to)) moved.set(to, flat.get(from));
  }
  const result = new Map();
  const place = (key) => {
    if (result.has(key)) return;
    const written = texts[key]?.[language];
    if (written !== undefined) result.set(key, written);
    else if (moved.has(key)) result.set(key, moved.get(key));
    else if (flat.has(key) && !moves.has(key)) result.set(key, flat.get(key));
  };
  for (const [, to] of keys) if (to !== null) place(to);
  for (const key of flat.keys()) place(key);
  for (const key of moved.keys()) place(key);
  for (const key of Object.keys(texts)) place(key);
  return result;
}

function nest(flat) {
  const root = {};
  for (const [key, value] of flat) {
    const names = key.split('.');
    let node = root;
    for (const name of names.slice(0, -1)) {
      if (typeof node[name] === 'string' || Array.isArray(node[name])) throw new TableError(`the key ${key} lies under the text ${name}`);
      node = node[name] ??= {};
    }
    const leaf = names[names.length - 1];
    if (node[leaf] !== undefined) throw new TableError(`the key ${key} is both a text and a section`);
    node[leaf] = value;
  }
  return root;
}

function quote(text) {
  if (!text.includes("'")) return `'${escapeText(text)}'`;
  if (!text.includes('"')) return `"${escapeText(text)}"`;
  return `'${escapeText(text).replaceAll("'", "\\'")}'`;
}

function escapeText(text) {
  return text.replaceAll('\\', '\\\\').replaceAll('\n', '\\n');
}

function propertyName(name) {
  return IDENTIFIER.test(name) ? name : quote(name);
}

function printObject(node, depth) {
  const pad = '  '.repeat(depth + 1);
  const lines = ['{'];
  for (const [name, value] of Object.entries(node)) {
    if (typeof value === 'string') lines.push(`${pad}${propertyName(name)}: ${quote(value)},`);
    else if (Array.isArray(value)) {
      lines.push(`${pad}${propertyName(name)}: [`);
      for (const item of value) lines.push(`${pad}  ${quote(item)},`);
      lines.push(`${pad}],`);
    } else lines.push(`${pad}${propertyName(name)}: ${printObject(value, depth + 1)},`);
  }
  lines.push(`${'  '.repeat(depth)}}`);
  return lines.join('\n');
}

const TABLE_HEADS = {
  en: [
    '/** The English texts of the interface, by section. Placeholders are written {{name}}; a counted',
    ' * text has a `_one` and an `_other` form; a few texts wrap a placeholder in a tag that the view',
    ' * renders as an element of its own. */',
    'export const en = ',
  ].join('\n'),
  de: [
    "import type { TextTable } from './texts_en';",
    '',
    '/** The German texts of the interface: the same keys and placeholders as the English ones. */',
    'export const de: TextTable = ',
  ].join('\n'),
};

const TABLE_TAILS = {
  en: ';\n\n/** The shape every language\'s table has: the same sections and keys as the English one. */\nexport type TextTable = typeof en;\n',
  de: ';\n',
};

function textTableChanges(table) {
  const changes = [];
  for (const language of LANGUAGES) {
    const file = path.join(TEXTS_DIR, `texts_${language}.ts`);
    const flat = flatten(loadTextTable(file, language));
    const next = TABLE_HEADS[language] + printObject(nest(movedTexts(flat, language, table)), 0) + TABLE_TAILS[language];
    if (next !== fs.readFileSync(file, 'utf8')) changes.push({ file, text: next });
  }
  return changes;
}

// ---------------------------------------------------------------------------------------------
// Sources

/** Old literal → new literal: every moved key, and the base of every moved plural text. */
function literalMoves(moves) {
  const literals = new Map();
  const add = (from, to) => {
    const known = literals.get(from);
    if (known !== undefined && known !== to) throw new TableError(`the key ${from} would move to both ${known} and ${to}`);
    literals.set(from, to);
  };
  for (const [from, to] of moves) {
    if (to === null) continue;
    // A text that becomes counted is looked up by the base of its new pair.
    if (PLURAL.test(to) && !PLURAL.test(from)) add(from, to.replace(PLURAL, ''));
    else add(from, to);
    if (PLURAL.test(from)) add(from.replace(PLURAL, ''), to.replace(PLURAL, ''));
  }
  return literals;
}

function listSources() {
  const files = [];
  const walk = (dir) => {
    if (!fs.existsSync(dir)) return;
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      if (entry.name === 'node_modules' || entry.name.startsWith('.')) continue;
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else if (SOURCE_EXTENSIONS.has(path.extname(entry.name))) files.push(full);
    }
  };
  for (const root of SOURCE_ROOTS) walk(path.join(ROOT, root));
  return files.filter((file) => !file.startsWith(TOOLS) && !path.basename(file).startsWith('texts_'));
}

function withoutExtension(file) {
  return file.replace(/\.(tsx?|mjs|js)$/, '');
}

/** Rewrites relative module paths that name a moved file, keeping how they were written. */
function rewriteModulePaths(text, file, fileMoves) {
  if (fileMoves.size === 0) return text;
  const dir = path.dirname(file);
  return text.replace(/(['"])(\.{1,2}\/[^'"\n]+)\1/g, (whole, mark, specifier) => {
    const target = fileMoves.get(withoutExtension(path.resolve(dir, specifier)));
    if (target === undefined) return whole;
    const extension = specifier.match(/\.(tsx?|mjs|js)$/)?.[0] ?? '';
    let next = path.relative(dir, target).split(path.sep).join('/') + extension;
    if (!next.startsWith('.')) next = `./${next}`;
    return mark + next + mark;
  });
}

function rewriteIdentifiers(text, components) {
  for (const { from, to } of components) {
    text = text.replace(new RegExp(`\\b${from}(?=[A-Z]\\w*\\b|\\b)`, 'g'), to);
  }
  return text;
}

function rewriteKeys(text, literals) {
  return text.replace(KEY_LITERAL, (whole, mark, key) => {
    const to = literals.get(key);
    return to === undefined ? whole : mark + to + mark;
  });
}

/** Renames local identifiers of the files about to move, before anything else is rewritten. */
function localRenames(components, pending) {
  const renames = new Map();
  for (const { files = [], inMovedFile = [] } of components) {
    for (const [from] of files) {
      const source = path.join(ROOT, from);
      if (pending.some((move) => move.source === source)) renames.set(source, inMovedFile);
    }
  }
  return renames;
}

function renameLocal(text, renames = []) {
  for (const [from, to] of renames) text = text.replace(new RegExp(`\\b${from}\\b`, 'g'), to);
  return text;
}

function sourceChanges(table, fileMoves, pending) {
  const literals = literalMoves(table.moves);
  const locals = localRenames(table.components, pending);
  const changes = [];
  for (const file of listSources()) {
    const text = fs.readFileSync(file, 'utf8');
    const renamed = renameLocal(text, locals.get(file));
    const next = rewriteKeys(rewriteIdentifiers(rewriteModulePaths(renamed, file, fileMoves), table.components), literals);
    if (next !== text) changes.push({ file, text: next });
  }
  for (const doc of DOC_FILES) {
    const file = path.join(ROOT, doc);
    if (!fs.existsSync(file)) continue;
    const text = fs.readFileSync(file, 'utf8');
    let next = rewriteIdentifiers(text, table.components);
    for (const [from, to] of fileMoves) {
      next = next.replaceAll(path.relative(ROOT, from), path.relative(ROOT, to));
    }
    if (next !== text) changes.push({ file, text: next });
  }
  return changes;
}

/** Old file (absolute, no extension) → new file (absolute, no extension), and the moves to make. */
function planFileMoves(components) {
  const byModule = new Map();
  const pending = [];
  for (const { files = [] } of components) {
    for (const [from, to] of files) {
      const source = path.join(ROOT, from);
      const target = path.join(ROOT, to);
      // A file that stays in its folder keeps its own relative imports as they are.
      if (path.dirname(source) !== path.dirname(target)) throw new TableError(`${from} would leave its folder`);
      byModule.set(withoutExtension(source), withoutExtension(target));
      if (fs.existsSync(source)) {
        if (fs.existsSync(target)) throw new TableError(`both ${from} and ${to} exist`);
        pending.push({ source, target });
      }
    }
  }
  return { byModule, pending };
}

// ---------------------------------------------------------------------------------------------

function main() {
  const check = process.argv.includes('--check');
  const table = readTable();
  const { byModule, pending } = planFileMoves(table.components);
  const changes = [...textTableChanges(table), ...sourceChanges(table, byModule, pending)];
  const moveTarget = new Map(pending.map(({ source, target }) => [source, target]));
  for (const { file } of changes) console.log(`${check ? 'would change' : 'changed'} ${path.relative(ROOT, moveTarget.get(file) ?? file)}`);
  for (const { source, target } of pending) console.log(`${check ? 'would move' : 'moved'} ${path.relative(ROOT, source)} -> ${path.relative(ROOT, target)}`);
  if (check) {
    process.exitCode = changes.length + pending.length > 0 ? 1 : 0;
    return;
  }
  for (const { file, text } of changes) fs.writeFileSync(file, text);
  for (const { source, target } of pending) fs.renameSync(source, target);
  console.log(`${changes.length} files rewritten, ${pending.length} moved`);
}

try {
  main();
} catch (error) {
  if (!(error instanceof TableError)) throw error;
  console.error(`apply_names: ${error.message}; nothing was changed`);
  process.exitCode = 2;
}
