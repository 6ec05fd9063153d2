import { describe, expect, it } from 'vitest';

import { compareVersions, newestNote, noteFilesOf, RELEASE_NOTES } from './release_notes';

const files = noteFilesOf({
  './notes/26.9.10.md': 'old',
  './notes/26.10.3.md': 'october',
  './notes/26.11.0.md': 'november',
  './notes/26.11.0.de.md': 'November',
  './notes/README.txt': 'not a note',
});

describe('release notes', () => {
  it('compares versions as numbers, not as text', () => {
    expect(compareVersions('26.10.3', '26.9.10')).toBeGreaterThan(0);
    expect(compareVersions('26.11.0', '26.11.0')).toBe(0);
  });

  it('shows the newest version in the interface language, else the text without a language', () => {
    expect(newestNote(files, 'de')).toEqual({ version: '26.11.0', text: 'November' });
    expect(newestNote(files, 'de-AT')).toEqual({ version: '26.11.0', text: 'November' });
    expect(newestNote(files, 'en')).toEqual({ version: '26.11.0', text: 'november' });
    expect(newestNote(files, 'fr')).toEqual({ version: '26.11.0', text: 'november' });
  });

  it('has no note without any text for the newest version in reach', () => {
    expect(newestNote([], 'en')).toBeNull();
    expect(newestNote(noteFilesOf({ './notes/27.1.0.de.md': 'Januar' }), 'en')).toBeNull();
  });

  it('ships notes for 26.11.0 in English and German', () => {
    expect(newestNote(RELEASE_NOTES, 'en')?.version).toBe('26.11.0');
    expect(newestNote(RELEASE_NOTES, 'de')?.text).toContain('Anrufe');
  });
});
