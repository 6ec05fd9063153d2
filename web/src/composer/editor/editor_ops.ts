/** Operations on the editor over the composer's document. */
import { Editor, Element, Range, Transforms, type Point } from 'slate';

import { VOID_INLINE_TYPES, type ComposerDocument, type InlineElement, type Marks } from '../document';
import './slate_types';

const INLINE_TYPES = new Set(['link', 'mention', 'room-mention', 'emoticon']);

/** Links, mentions and emoticons live inside a line; mentions and emoticons are one unit. */
export function withComposerNodes(editor: Editor): Editor {
  const { isInline, isVoid, markableVoid } = editor;
  editor.isInline = (element) => INLINE_TYPES.has(element.type) || isInline(element);
  editor.isVoid = (element) => VOID_INLINE_TYPES.has(element.type) || isVoid(element);
  editor.markableVoid = (element) => VOID_INLINE_TYPES.has(element.type) || markableVoid(element);
  return editor;
}

export function documentOf(editor: Editor): ComposerDocument {
  return editor.children as ComposerDocument;
}

export function replaceDocument(editor: Editor, document: ComposerDocument): void {
  Editor.withoutNormalizing(editor, () => {
    Transforms.deselect(editor);
    for (let index = editor.children.length - 1; index >= 0; index -= 1)
      Transforms.removeNodes(editor, { at: [index] });
    Transforms.insertNodes(editor, structuredClone(document), { at: [0] });
  });
  Transforms.select(editor, Editor.end(editor, []));
  editor.history = { undos: [], redos: [] };
}

export function toggleMark(editor: Editor, mark: keyof Marks): void {
  const active = Editor.marks(editor)?.[mark];
  if (active) Editor.removeMark(editor, mark);
  else Editor.addMark(editor, mark, true);
}

export function isMarkActive(editor: Editor, mark: keyof Marks): boolean {
  return !!Editor.marks(editor)?.[mark];
}

/** Quote and paragraph, one for the other, for the blocks of the selection. */
export function toggleQuote(editor: Editor): void {
  const [quote] = Editor.nodes(editor, { match: (node) => Element.isElement(node) && node.type === 'block-quote' });
  Transforms.setNodes(
    editor,
    { type: quote ? 'paragraph' : 'block-quote' },
    { match: (node) => Element.isElement(node) && Editor.isBlock(editor, node) },
  );
}

export function wrapLink(editor: Editor, url: string): void {
  const { selection } = editor;
  const [existing] = Editor.nodes(editor, { match: (node) => Element.isElement(node) && node.type === 'link' });
  if (existing) Transforms.unwrapNodes(editor, { match: (node) => Element.isElement(node) && node.type === 'link' });
  if (selection && Range.isExpanded(selection)) {
    Transforms.wrapNodes(editor, { type: 'link', url, children: [] }, { split: true });
    Transforms.collapse(editor, { edge: 'end' });
  } else {
    Transforms.insertNodes(editor, { type: 'link', url, children: [{ text: url }] });
  }
}

export function currentLinkUrl(editor: Editor): string | null {
  const [entry] = Editor.nodes(editor, { match: (node) => Element.isElement(node) && node.type === 'link' });
  const node = entry?.[0];
  return node && Element.isElement(node) && node.type === 'link' ? node.url : null;
}

/** The text of the caret's block from its start to the caret, when the selection is a caret. */
export function textBeforeCaret(editor: Editor): { text: string; caret: Point } | null {
  const { selection } = editor;
  if (!selection || !Range.isCollapsed(selection)) return null;
  const block = Editor.above(editor, { match: (node) => Element.isElement(node) && Editor.isBlock(editor, node) });
  if (!block) return null;
  const start = Editor.start(editor, block[1]);
  return { text: Editor.string(editor, { anchor: start, focus: selection.anchor }), caret: selection.anchor };
}

/** Replaces the last `length` characters before the caret with an inline element or text, and a space. */
export function replaceBeforeCaret(editor: Editor, length: number, replacement: InlineElement | string): void {
  const { selection } = editor;
  if (!selection) return;
  const from =
    Editor.before(editor, selection.anchor, { distance: length, unit: 'character' }) ?? Editor.start(editor, []);
  Transforms.select(editor, { anchor: from, focus: selection.anchor });
  Transforms.delete(editor);
  if (typeof replacement === 'string') {
    Transforms.insertText(editor, `${replacement} `);
  } else {
    Transforms.insertNodes(editor, replacement);
    Transforms.move(editor);
    Transforms.insertText(editor, ' ');
  }
}

export function isAtDocumentStart(editor: Editor): boolean {
  const { selection } = editor;
  return !!selection && Range.isCollapsed(selection) && Editor.isStart(editor, selection.anchor, []);
}

export function isAtDocumentEnd(editor: Editor): boolean {
  const { selection } = editor;
  return !!selection && Range.isCollapsed(selection) && Editor.isEnd(editor, selection.anchor, []);
}
