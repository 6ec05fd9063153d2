import { describe, expect, it } from 'vitest';

import { COMMANDS } from '../composer/slash_commands';
import { de } from './texts_de';
import { en } from './texts_en';

type Leaf = string | readonly string[];

/** Every key of a table (dotted path) with its text. */
function flatten(table: object, prefix = ''): Map<string, Leaf> {
  const out = new Map<string, Leaf>();
  for (const [name, value] of Object.entries(table)) {
    const key = prefix ? `${prefix}.${name}` : name;
    if (typeof value === 'string' || Array.isArray(value)) out.set(key, value);
    else for (const [k, v] of flatten(value as object, key)) out.set(k, v);
  }
  return out;
}

/** The placeholders and tags a text uses, as a sorted list. */
function marks(text: Leaf): string[] {
  const joined = typeof text === 'string' ? text : text.join('\n');
  const placeholders = [...joined.matchAll(/\{\{\s*(\w+)[^}]*\}\}/g)].map((m) => `{{${m[1]}}}`);
  const tags = [...joined.matchAll(/<\/?(\w+)>/g)].map((m) => m[0]);
  return [...placeholders, ...tags].sort();
}

const english = flatten(en);
const german = flatten(de);

describe('the text tables', () => {
  it('hold the same keys in both languages', () => {
    expect([...german.keys()].sort()).toEqual([...english.keys()].sort());
  });

  it('use the same placeholders and tags in both languages', () => {
    const differing = [...english].filter(([key, text]) => {
      const other = german.get(key);
      return other !== undefined && marks(text).join() !== marks(other).join();
    });
    expect(differing.map(([key]) => key)).toEqual([]);
  });

  it('give every counted text both plural forms', () => {
    for (const table of [english, german]) {
      const bases = [...table.keys()].filter((key) => /_(one|other)$/.test(key)).map((key) => key.replace(/_(one|other)$/, ''));
      for (const base of bases) {
        expect(table.has(`${base}_one`) && table.has(`${base}_other`), base).toBe(true);
      }
    }
  });

  it('have no empty texts, and lists only where a list is read', () => {
    for (const table of [english, german]) {
      for (const [key, text] of table) {
        if (Array.isArray(text)) {
          expect(key).toBe('loading.messages');
          expect(text).toHaveLength(8);
        } else {
          expect((text as string).trim(), key).not.toBe('');
        }
      }
    }
  });
});

/** The page's sources (tests left out: they may name keys that do not exist on purpose). */
const SOURCES = Object.entries(import.meta.glob(['../**/*.{ts,tsx}', '!../**/*.test.{ts,tsx}', '!../**/*.bench.ts'], { query: '?raw', import: 'default', eager: true }) as Record<string, string>);

const SECTIONS = new Set(Object.keys(en));

/** Keys the code builds from a prefix and a value, by the prefix as written before the value. */
const BUILT_KEYS: Record<string, readonly string[]> = {
  'globalSearch.': ['places', 'recent', 'roomsAndDms', 'spaces', 'messagesIn', 'noResults', 'noMessages'].map((name) => `globalSearch.${name}`),
  'welcome.passwordRequirements.': ['length', 'uppercase', 'lowercase', 'number', 'special'].map((name) => `welcome.passwordRequirements.${name}`),
  'welcome.passwordStrength.': ['weak', 'okay', 'strong'].map((name) => `welcome.passwordStrength.${name}`),
  'composer.echoWait.': ['failed', 'unknown', 'timeout'].map((name) => `composer.echoWait.${name}`),
  'timeline.commands.': COMMANDS.map((command) => command.descriptionKey),
};

/** A key is a text, a list, or the base of a counted pair. */
function inTable(table: Map<string, Leaf>, key: string): boolean {
  return table.has(key) || (table.has(`${key}_one`) && table.has(`${key}_other`));
}

/** Every string literal in the sources that reads as a text key: dotted, starting with a section. */
function literalKeys(): Map<string, string> {
  const found = new Map<string, string>();
  for (const [file, text] of SOURCES) {
    for (const match of text.matchAll(/(['"`])([A-Za-z]\w*(?:\.\w+)+)\1/g)) {
      const key = match[2];
      if (SECTIONS.has(key.split('.')[0]) && !found.has(key)) found.set(key, file);
    }
  }
  return found;
}

/** The heads of template literals that build a key from a value, such as `section.name.${…}`. */
function builtKeyHeads(): Map<string, string> {
  const found = new Map<string, string>();
  for (const [file, text] of SOURCES) {
    for (const match of text.matchAll(/`([A-Za-z]\w*\.[\w.]*)\$\{/g)) {
      if (SECTIONS.has(match[1].split('.')[0])) found.set(match[1], file);
    }
  }
  return found;
}

describe('the keys the page looks up', () => {
  it('are found in the sources', () => {
    // Guards the scan itself: a pattern that silently stopped matching would pass everything.
    expect(literalKeys().size).toBeGreaterThan(300);
    expect(literalKeys().get('composer.replyingTo')).toMatch(/ReplyPreview/);
  });

  it('are all in the tables', () => {
    // A literal naming a whole section (as comments do) is no lookup.
    const isSection = (key: string) => [...english.keys()].some((known) => known.startsWith(`${key}.`));
    const missing = [...literalKeys()]
      .filter(([key]) => !inTable(english, key) && !isSection(key))
      .map(([key, file]) => `${key} (${file})`);
    expect(missing).toEqual([]);
  });

  it('built from a value are listed here, and all in the tables', () => {
    const unlisted = [...builtKeyHeads()].filter(([head]) => !(head in BUILT_KEYS)).map(([head, file]) => `${head}… (${file})`);
    expect(unlisted).toEqual([]);
    const missing = Object.values(BUILT_KEYS).flat().filter((key) => !inTable(english, key));
    expect(missing).toEqual([]);
  });
});
