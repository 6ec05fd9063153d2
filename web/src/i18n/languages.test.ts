import { describe, expect, it } from 'vitest';

import { chooseLanguage } from './languages';

describe('chooseLanguage', () => {
  it.each([
    { name: 'Austrian German first', stored: null, preferred: ['de-AT', 'en'], expected: 'de' },
    { name: 'French of France, then German', stored: null, preferred: ['fr-FR', 'de'], expected: 'de' },
    { name: 'only French', stored: null, preferred: ['fr'], expected: 'en' },
    { name: 'a stored choice over a German browser', stored: 'en', preferred: ['de-DE'], expected: 'en' },
    { name: 'a stored language we do not have', stored: 'fr', preferred: ['de'], expected: 'de' },
    { name: 'empty entries skipped', stored: null, preferred: ['', 'DE-ch'], expected: 'de' },
    { name: 'no list, one browser language', stored: null, preferred: [], single: 'de-DE', expected: 'de' },
    { name: 'nothing at all', stored: null, preferred: undefined, expected: 'en' },
  ])('$name', ({ stored, preferred, single, expected }) => {
    expect(chooseLanguage(stored, preferred, single)).toBe(expected);
  });
});
