/** Turns sanitised HTML into the nodes a message shows: bare links made links, user
 * permalinks made mention pills, room mentions marked, code blocks with a copy button and
 * spoilers that reveal on a click. The page's own elements and attributes are added here,
 * after sanitising, and the elements it acts on later are handed back by reference. */
import { parsePermalinkUrl } from '../links/permalink';
import { prettifyLinks } from './prettify_links';

export interface BodyOptions {
  ownUserId: string;
  /** A pill's user name: the link text, with "@" added when missing. */
  mentions: boolean;
  texts: { code: string; copy: string; copied: string; spoiler: string };
  /** The room's custom emoji: shortcode → `mxc://` address. */
  emoticons?: ReadonlyMap<string, string>;
  /** Links shown as their short domain. */
  prettify?: boolean;
}

export interface BodyParts {
  fragment: DocumentFragment;
  /** `img` elements whose picture is an `mxc://` address, with the address (their `src` removed). */
  images: { element: HTMLImageElement; mxc: string }[];
  /** Mention pills and the user each names. */
  pills: { element: HTMLElement; userId: string }[];
  /** Spoilers, each revealed on its own. */
  spoilers: HTMLElement[];
  /** Copy buttons of code blocks, with the text they copy. */
  copyButtons: { element: HTMLButtonElement; text: string }[];
}

const BARE_URL = /https?:\/\/[^\s<>"')]+/g;
const ROOM_MENTION = /(^|[\s(])(@room|@everyone|@all)(?=$|[\s).,!?;:])/gi;

function textNodesOutside(root: Node, skip: (element: Element) => boolean): Text[] {
  const found: Text[] = [];
  const walk = (node: Node) => {
    for (const child of [...node.childNodes]) {
      if (child.nodeType === Node.TEXT_NODE) found.push(child as Text);
      else if (child.nodeType === Node.ELEMENT_NODE && !skip(child as Element)) walk(child);
    }
  };
  walk(root);
  return found;
}

/** Replaces the matches of `pattern` in a text node by nodes that `make` builds. */
function replaceMatches(node: Text, pattern: RegExp, make: (match: RegExpExecArray) => Node[]): void {
  const text = node.data;
  pattern.lastIndex = 0;
  const parts: Node[] = [];
  let at = 0;
  for (let match = pattern.exec(text); match; match = pattern.exec(text)) {
    parts.push(document.createTextNode(text.slice(at, match.index)));
    parts.push(...make(match));
    at = match.index + match[0].length;
  }
  if (parts.length === 0) return;
  parts.push(document.createTextNode(text.slice(at)));
  node.replaceWith(...parts.filter((part) => !(part instanceof Text) || part.data !== ''));
}

const isTag = (element: Element, ...names: string[]) => names.includes(element.tagName.toLowerCase());

function linkify(root: Node): void {
  for (const node of textNodesOutside(root, (element) => isTag(element, 'a', 'code', 'pre'))) {
    replaceMatches(node, BARE_URL, (match) => {
      const anchor = document.createElement('a');
      anchor.href = match[0];
      anchor.textContent = match[0];
      return [anchor];
    });
  }
}

function makePills(root: ParentNode, options: BodyOptions, pills: BodyParts['pills']): void {
  for (const anchor of [...root.querySelectorAll('a')]) {
    const target = parsePermalinkUrl(anchor.getAttribute('href') ?? '');
    if (target?.kind !== 'user' || !options.mentions) continue;
    const pill = document.createElement('span');
    pill.className = target.userId === options.ownUserId ? 'mention-pill mention-pill-self' : 'mention-pill';
    pill.setAttribute('role', 'button');
    pill.tabIndex = 0;
    const text = (anchor.textContent ?? '').trim() || target.userId;
    pill.textContent = text.startsWith('@') ? text : `@${text}`;
    anchor.replaceWith(pill);
    pills.push({ element: pill, userId: target.userId });
  }
}

function markRoomMentions(root: Node): void {
  const skip = (element: Element) =>
    isTag(element, 'a', 'code', 'pre') || element.classList.contains('mention-pill') || element.classList.contains('room-mention');
  for (const node of textNodesOutside(root, skip)) {
    replaceMatches(node, ROOM_MENTION, (match) => {
      const span = document.createElement('span');
      span.className = 'room-mention';
      span.textContent = match[2];
      return [document.createTextNode(match[1]), span];
    });
  }
}

const SHORTCODE = /:([A-Za-z0-9_-]+):/g;

/** Puts the room's custom emoji in place of their shortcodes between colons, in text outside
 * code, links and pills; their pictures load like any other `mxc://` image of the body. */
function placeEmoticons(root: Node, emoticons: ReadonlyMap<string, string>, images: BodyParts['images']): void {
  if (emoticons.size === 0) return;
  const skip = (element: Element) => isTag(element, 'a', 'code', 'pre') || element.classList.contains('mention-pill');
  for (const node of textNodesOutside(root, skip)) {
    replaceMatches(node, SHORTCODE, (match) => {
      const mxc = emoticons.get(match[1]);
      if (!mxc) return [document.createTextNode(match[0])];
      const image = document.createElement('img');
      image.className = 'hv-emoticon';
      image.alt = '';
      image.title = match[0];
      image.setAttribute('data-media-mxc', mxc);
      images.push({ element: image, mxc });
      return [image];
    });
  }
}

function wrapCodeBlocks(root: ParentNode, options: BodyOptions, buttons: BodyParts['copyButtons']): void {
  for (const pre of [...root.querySelectorAll('pre')]) {
    const block = document.createElement('div');
    block.className = 'hv-code-block';
    const header = document.createElement('div');
    header.className = 'hv-code-header';
    const label = document.createElement('span');
    label.textContent = options.texts.code;
    const copy = document.createElement('button');
    copy.type = 'button';
    copy.className = 'hv-code-copy';
    copy.textContent = options.texts.copy;
    header.append(label, copy);
    pre.replaceWith(block);
    block.append(header, pre);
    buttons.push({ element: copy, text: (pre.querySelector('code') ?? pre).textContent ?? '' });
  }
}

function coverSpoilers(root: ParentNode, spoilers: HTMLElement[]): void {
  for (const element of [...root.querySelectorAll<HTMLElement>('[data-mx-spoiler]')]) {
    const reason = element.getAttribute('data-mx-spoiler') ?? '';
    if (reason) {
      const note = document.createElement('span');
      note.className = 'hv-spoiler-reason';
      note.textContent = `(${reason}) `;
      element.before(note);
    }
    element.classList.add('hv-spoiler');
    element.setAttribute('role', 'button');
    element.tabIndex = 0;
    spoilers.push(element);
  }
}

function takeImages(root: ParentNode, images: BodyParts['images']): void {
  for (const image of [...root.querySelectorAll('img')]) {
    const src = image.getAttribute('src') ?? '';
    image.removeAttribute('src');
    if (src.startsWith('mxc://')) images.push({ element: image, mxc: src });
  }
}

/** The display nodes of sanitised HTML. The HTML is parsed in an inert template, so nothing
 * in it loads or runs before the page has taken what it needs. */
export function buildBody(sanitised: string, options: BodyOptions): BodyParts {
  const template = document.createElement('template');
  template.innerHTML = sanitised;
  const fragment = template.content;
  const parts: BodyParts = { fragment, images: [], pills: [], spoilers: [], copyButtons: [] };
  takeImages(fragment, parts.images);
  linkify(fragment);
  for (const anchor of fragment.querySelectorAll('a')) {
    anchor.setAttribute('target', '_blank');
    anchor.setAttribute('rel', 'noopener noreferrer');
  }
  if (options.prettify) prettifyLinks(fragment);
  makePills(fragment, options, parts.pills);
  markRoomMentions(fragment);
  if (options.emoticons) placeEmoticons(fragment, options.emoticons, parts.images);
  wrapCodeBlocks(fragment, options, parts.copyButtons);
  coverSpoilers(fragment, parts.spoilers);
  return parts;
}

const EMOJI = /^(?:\p{Extended_Pictographic}|\p{Emoji_Presentation}|\p{Emoji_Modifier}|\u200d|\ufe0f|\s)+$/u;

/** Whether a body holds only emoji (and white space): drawn large. */
export function isEmojiOnly(text: string): boolean {
  return text.trim() !== '' && EMOJI.test(text) && !/^[\s\d#*]+$/.test(text);
}
