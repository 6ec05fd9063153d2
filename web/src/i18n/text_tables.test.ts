import { describe, expect, it } from 'vitest';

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
