/** The rich-text field of the composer, in its own chunk with the editor framework: marks,
 * links, mention and emoji elements, the keyboard, autocomplete and the formatting toolbar. */
import {
  useCallback,
  useEffect,
  useImperativeHandle,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
  type Ref,
} from 'react';
import { useTranslation } from 'react-i18next';
import { createEditor, Editor, Node, Range, Text, Transforms, type NodeEntry, type Range as SlateRange } from 'slate';
import { withHistory } from 'slate-history';
import {
  Editable,
  ReactEditor,
  Slate,
  useFocused,
  useSelected,
  withReact,
  type RenderElementProps,
  type RenderLeafProps,
} from 'slate-react';

import {
  commandCandidates,
  emojiCandidates,
  findTrigger,
  mentionCandidates,
  type EmojiRecord,
  type MentionMember,
  type Trigger,
} from '../autocomplete';
import { PackImageView } from '../../emoji/PackImageView';
import { emoticon, emptyDocument, isDocumentEmpty, mention, roomMention, type ComposerDocument, type Marks } from '../document';
import { loadEmojis } from '../emoji_data';
import { AutocompleteList, type AutocompleteItem } from './AutocompleteList';
import {
  documentOf,
  isAtDocumentEnd,
  isAtDocumentStart,
  replaceBeforeCaret,
  replaceDocument,
  textBeforeCaret,
  toggleMark,
  withComposerNodes,
} from './editor_ops';
import { FormattingToolbar } from './FormattingToolbar';
import './slate_types';

export interface ComposerEditorHandle {
  focus(): void;
  document(): ComposerDocument;
  setDocument(document: ComposerDocument): void;
  insertMention(userId: string, displayName: string): void;
  insertText(text: string): void;
  /** A custom emoji from a pack, as one unit. */
  insertEmoticon(shortcode: string, mxcUrl: string): void;
}

export interface ComposerEditorProps {
  handle: Ref<ComposerEditorHandle>;
  initialDocument?: ComposerDocument;
  label: string;
  placeholder: string;
  commandsAllowed: boolean;
  members: readonly MentionMember[];
  offerRoomMentions: boolean;
  emojiUseCounts: Readonly<Record<string, number>>;
  onEmojiUsed(emoji: string): void;
  onChange(document: ComposerDocument, contentChanged: boolean): void;
  onSubmit(): void;
  /** Escape with nothing else to close; answers whether it did something. */
  onEscape(): boolean;
  onArrowUp?(atStart: boolean, empty: boolean): boolean;
  onArrowDown?(atEnd: boolean): boolean;
  onBlur?(): void;
  testId?: string;
  autoFocus?: boolean;
}

const MARK_KEYS: Record<string, keyof Marks> = { b: 'bold', i: 'italic', e: 'code' };
const URL_IN_TEXT = /https?:\/\/[^\s<>"')]+/g;

function isApple(): boolean {
  return /Mac|iPhone|iPad/.test(navigator.platform);
}

function VoidChip({ attributes, children, element }: RenderElementProps) {
  const selected = useSelected();
  const focused = useFocused();
  const className = `hv-composer-chip${selected && focused ? ' hv-composer-chip-selected' : ''}`;
  let label = '';
  if (element.type === 'mention') label = `@${element.displayName}`;
  if (element.type === 'room-mention') label = element.label;
  if (element.type === 'emoticon') label = `:${element.shortcode}:`;
  return (
    <span {...attributes} contentEditable={false} className={className} data-kind={element.type}>
      {element.type === 'emoticon' ? <PackImageView url={element.mxcUrl} alt={label} className="hv-composer-emoticon" /> : label}
      {children}
    </span>
  );
}

function renderElement(props: RenderElementProps) {
  const { attributes, children, element } = props;
  switch (element.type) {
    case 'block-quote':
      return (
        <blockquote {...attributes} className="hv-composer-quote">
          {children}
        </blockquote>
      );
    case 'code-block':
      return (
        <pre {...attributes} className="hv-composer-code">
          <code>{children}</code>
        </pre>
      );
    case 'link':
      return (
        <a {...attributes} href={element.url} className="hv-composer-link" onClick={(event) => event.preventDefault()}>
          {children}
        </a>
      );
    case 'mention':
    case 'room-mention':
    case 'emoticon':
      return <VoidChip {...props} />;
    default:
      return (
        <p {...attributes} className="hv-composer-paragraph">
          {children}
        </p>
      );
  }
}

function renderLeaf({ attributes, children, leaf }: RenderLeafProps) {
  let content = children;
  if (leaf.code) content = <code className="hv-composer-inline-code">{content}</code>;
  if (leaf.bold) content = <strong>{content}</strong>;
  if (leaf.italic) content = <em>{content}</em>;
  if (leaf.strikethrough) content = <del>{content}</del>;
  return (
    <span {...attributes} className={leaf.url ? 'hv-composer-url' : undefined}>
      {content}
    </span>
  );
}

/** Web addresses typed into plain text look like links while editing. */
function decorateUrls([node, path]: NodeEntry): SlateRange[] {
  if (!Text.isText(node) || node.code) return [];
  const ranges: SlateRange[] = [];
  for (const found of node.text.matchAll(URL_IN_TEXT)) {
    const offset = found.index ?? 0;
    ranges.push({
      anchor: { path, offset },
      focus: { path, offset: offset + found[0].length },
      url: true,
    } as SlateRange);
  }
  return ranges;
}

export default function ComposerEditor(props: ComposerEditorProps) {
  const { t } = useTranslation();
  const editor = useMemo(() => withComposerNodes(withHistory(withReact(createEditor()))), []);
  const initialValue = useMemo(() => structuredClone(props.initialDocument ?? emptyDocument()), []); // eslint-disable-line react-hooks/exhaustive-deps
  const [trigger, setTrigger] = useState<Trigger | null>(null);
  const [active, setActive] = useState(0);
  const [emojis, setEmojis] = useState<EmojiRecord[] | null>(null);
  const [selectionExpanded, setSelectionExpanded] = useState(false);
  const containerRef = useRef<HTMLDivElement>(null);
  const dismissedAt = useRef<string | null>(null);

  const focus = useCallback(() => {
    ReactEditor.focus(editor);
    if (!editor.selection) Transforms.select(editor, Editor.end(editor, []));
  }, [editor]);

  useEffect(() => {
    if (props.autoFocus) focus();
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  useImperativeHandle(
    props.handle,
    () => ({
      focus,
      document: () => documentOf(editor),
      setDocument: (document) => replaceDocument(editor, document),
      insertMention: (userId, displayName) => {
        focus();
        editor.insertNodes(mention(userId, displayName));
        editor.move();
        editor.insertText(' ');
      },
      insertText: (text) => {
        focus();
        editor.insertText(text);
      },
      insertEmoticon: (shortcode, mxcUrl) => {
        focus();
        editor.insertNodes(emoticon(shortcode, mxcUrl));
        editor.move();
      },
    }),
    [editor, focus],
  );

  const items: AutocompleteItem[] = useMemo(() => {
    if (!trigger) return [];
    if (trigger.kind === 'command') {
      return commandCandidates(trigger.query).map((spec) => ({ kind: 'command', spec }));
    }
    if (trigger.kind === 'emoji') {
      return emojis
        ? emojiCandidates(emojis, trigger.query, props.emojiUseCounts).map((emoji) => ({ kind: 'emoji', emoji }))
        : [];
    }
    return mentionCandidates(props.members, trigger.query, props.offerRoomMentions).map((candidate) => ({
      kind: 'mention',
      candidate,
    }));
  }, [trigger, emojis, props.members, props.offerRoomMentions, props.emojiUseCounts]);

  const evaluateTrigger = useCallback(() => {
    const before = textBeforeCaret(editor);
    const next = before ? findTrigger(before.text, props.commandsAllowed) : null;
    if (next && dismissedAt.current === before?.text) return setTrigger(null);
    dismissedAt.current = null;
    if (next?.kind === 'emoji' && !emojis) void loadEmojis().then(setEmojis);
    setTrigger((previous) => {
      if (previous?.kind !== next?.kind || previous?.query !== next?.query) setActive(0);
      return next;
    });
  }, [editor, props.commandsAllowed, emojis]);

  const confirm = useCallback(
    (item: AutocompleteItem) => {
      const before = textBeforeCaret(editor);
      if (!before || !trigger) return;
      const length = before.text.length - trigger.start;
      if (item.kind === 'emoji') {
        replaceBeforeCaret(editor, length, item.emoji.unicode);
        props.onEmojiUsed(item.emoji.unicode);
      } else if (item.kind === 'command') {
        replaceBeforeCaret(editor, length, `/${item.spec.name}`);
      } else if (item.candidate.kind === 'room') {
        replaceBeforeCaret(editor, length, roomMention(item.candidate.label));
      } else {
        const { member } = item.candidate;
        replaceBeforeCaret(editor, length, mention(member.userId, member.displayName || member.userId));
      }
      setTrigger(null);
    },
    [editor, trigger, props],
  );

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const mod = isApple() ? event.metaKey : event.ctrlKey;
    if (trigger && items.length > 0) {
      if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        event.preventDefault();
        const step = event.key === 'ArrowDown' ? 1 : -1;
        setActive((index) => Math.min(items.length - 1, Math.max(0, index + step)));
        return;
      }
      if (event.key === 'Escape') {
        event.preventDefault();
        dismissedAt.current = textBeforeCaret(editor)?.text ?? null;
        setTrigger(null);
        return;
      }
      if (event.key === 'Tab' || (event.key === 'Enter' && !event.shiftKey)) {
        event.preventDefault();
        confirm(items[Math.min(active, items.length - 1)]);
        return;
      }
    }
    if (mod && !event.altKey) {
      const key = event.key.toLowerCase();
      if (key === 's' && event.shiftKey) {
        event.preventDefault();
        toggleMark(editor, 'strikethrough');
        return;
      }
      if (MARK_KEYS[key] && !event.shiftKey) {
        event.preventDefault();
        toggleMark(editor, MARK_KEYS[key]);
        return;
      }
    }
    if (event.key === 'Enter' && !event.shiftKey && !event.nativeEvent.isComposing) {
      event.preventDefault();
      setTrigger(null);
      props.onSubmit();
      return;
    }
    if (event.key === 'Escape' && props.onEscape()) {
      event.preventDefault();
      return;
    }
    if (event.key === 'ArrowUp' && props.onArrowUp?.(isAtDocumentStart(editor), isDocumentEmpty(documentOf(editor)))) {
      event.preventDefault();
      return;
    }
    if (event.key === 'ArrowDown' && props.onArrowDown?.(isAtDocumentEnd(editor))) event.preventDefault();
  };

  const onChange = (value: unknown) => {
    const contentChanged = editor.operations.some((operation) => operation.type !== 'set_selection');
    setSelectionExpanded(!!editor.selection && Range.isExpanded(editor.selection) && Node.string(editor) !== '');
    evaluateTrigger();
    props.onChange(value as ComposerDocument, contentChanged);
  };

  return (
    <div className="hv-composer-editor" ref={containerRef}>
      {trigger && items.length > 0 && (
        <AutocompleteList
          items={items}
          active={Math.min(active, items.length - 1)}
          onPick={confirm}
          onHover={setActive}
        />
      )}
      <Slate editor={editor} initialValue={initialValue} onChange={onChange}>
        {selectionExpanded && <FormattingToolbar />}
        <Editable
          className="hv-composer-input"
          aria-label={props.label}
          aria-multiline="true"
          data-testid={props.testId}
          placeholder={props.placeholder}
          renderElement={renderElement}
          renderLeaf={renderLeaf}
          decorate={decorateUrls}
          onKeyDown={onKeyDown}
          onBlur={props.onBlur}
          spellCheck
        />
      </Slate>
      <span className="hv-visually-hidden" aria-live="polite">
        {trigger && items.length > 0 ? t('composer.suggestions', { count: items.length }) : ''}
      </span>
    </div>
  );
}
