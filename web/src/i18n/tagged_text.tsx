import { Fragment, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';

/** A piece of a tagged text: plain, or the part between <tag> and </tag>. */
export interface TextSegment {
  tag: string | null;
  text: string;
}

const TAGGED = /<(\w+)>([\s\S]*?)<\/\1>/g;
const PLACEHOLDER = /\{\{\s*(\w+)\s*\}\}/g;

/** Splits a text at its tags. Done on the raw text, before any value is inserted, so a value
 * can never open or close a tag. */
export function splitAtTags(template: string): TextSegment[] {
  const segments: TextSegment[] = [];
  let last = 0;
  for (const match of template.matchAll(TAGGED)) {
    if (match.index > last) segments.push({ tag: null, text: template.slice(last, match.index) });
    segments.push({ tag: match[1], text: match[2] });
    last = match.index + match[0].length;
  }
  if (last < template.length) segments.push({ tag: null, text: template.slice(last) });
  return segments;
}

/** Puts the values into a segment's placeholders, as text. */
export function fillPlaceholders(text: string, values: Record<string, unknown>): string {
  return text.replace(PLACEHOLDER, (_, name: string) => (values[name] === undefined ? '' : String(values[name])));
}

export type TagRenderers = Record<string, (children: string) => ReactNode>;

interface TaggedTextProps {
  /** The key of a text whose placeholders are wrapped in tags. */
  textKey: string;
  values: Record<string, unknown>;
  /** How each tag's part is shown; a tag without a renderer shows as plain text. */
  tags: TagRenderers;
}

/** Shows a tagged text in the current language: each tagged part through its renderer, the
 * values always as text. */
export function TaggedText({ textKey, values, tags }: TaggedTextProps) {
  const { t } = useTranslation();
  const template = t(textKey as never, { count: values.count as number, skipInterpolation: true }) as string;
  return (
    <>
      {splitAtTags(template).map((segment, i) => {
        const text = fillPlaceholders(segment.text, values);
        const render = segment.tag ? tags[segment.tag] : undefined;
        return <Fragment key={i}>{render ? render(text) : text}</Fragment>;
      })}
    </>
  );
}
