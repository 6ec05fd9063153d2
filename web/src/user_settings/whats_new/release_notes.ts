/** The release notes shipped with the page: one Markdown text per version and language, named
 * like "26.11.0.md" (the fallback text) or "26.11.0.de.md". */

export interface NoteFile {
  version: string;
  /** Two letters, or null for the text without a language. */
  language: string | null;
  text: string;
}

const NAME = /(\d+\.\d+\.\d+)(?:\.([a-z]{2}))?\.md$/;

export function noteFilesOf(files: Record<string, string>): NoteFile[] {
  const notes: NoteFile[] = [];
  for (const [path, text] of Object.entries(files)) {
    const match = NAME.exec(path);
    if (match) notes.push({ version: match[1], language: match[2] ?? null, text });
  }
  return notes;
}

/** Compares dot-separated versions part by part, as numbers. */
export function compareVersions(a: string, b: string): number {
  const left = a.split('.').map(Number);
  const right = b.split('.').map(Number);
  for (let i = 0; i < Math.max(left.length, right.length); i++) {
    const difference = (left[i] ?? 0) - (right[i] ?? 0);
    if (difference !== 0) return difference;
  }
  return 0;
}

/** The newest version's text in the language (its first two letters), else its text without a
 * language; null when there is none. */
export function newestNote(notes: readonly NoteFile[], language: string): { version: string; text: string } | null {
  if (notes.length === 0) return null;
  const version = notes.map((note) => note.version).reduce((a, b) => (compareVersions(a, b) >= 0 ? a : b));
  const wanted = language.slice(0, 2).toLowerCase();
  const ofVersion = notes.filter((note) => note.version === version);
  const chosen = ofVersion.find((note) => note.language === wanted) ?? ofVersion.find((note) => note.language === null);
  return chosen ? { version, text: chosen.text } : null;
}

export const RELEASE_NOTES: NoteFile[] = noteFilesOf(
  import.meta.glob<string>('./notes/*.md', { query: '?raw', import: 'default', eager: true }),
);

/** Whether there are English notes to open from the About page. */
export function hasEnglishNotes(notes: readonly NoteFile[] = RELEASE_NOTES): boolean {
  return notes.some((note) => note.language === null || note.language === 'en');
}
