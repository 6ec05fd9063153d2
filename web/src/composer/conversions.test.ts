import { describe, expect, it } from 'vitest';

import { mention, roomMention, type ComposerDocument } from './document';
import { serializeHtml } from './html_serialiser';
import { applyMarkdownShortcuts } from './markdown_shortcuts';
import { serializeMarkdown } from './markdown_serialiser';
import { buildMessageContent, mentionsInput } from './message_content';
import { parseMarkdownToDocument } from './parse_markdown';

const p = (...children: ComposerDocument[number]['children']): ComposerDocument[number] => ({
  type: 'paragraph',
  children,
});

const ADA = '@ada:example.org';
const BEN = '@ben:example.org';

describe('serialising a document', () => {
  const cases: { name: string; doc: ComposerDocument; markdown: string; html: string }[] = [
    { name: 'plain text', doc: [p({ text: 'hello' })], markdown: 'hello', html: 'hello' },
    {
      name: 'marks nest code, bold, italic, strikethrough',
      doc: [p({ text: 'x', code: true, bold: true, italic: true, strikethrough: true })],
      markdown: '~~***`x`***~~',
      html: '<del><em><strong><code>x</code></strong></em></del>',
    },
    {
      name: 'escaping and bare links',
      doc: [p({ text: 'a <b> & "c" see https://example.org/x?a=1&b=2) ok' })],
      markdown: 'a <b> & "c" see https://example.org/x?a=1&b=2) ok',
      html: 'a &lt;b&gt; &amp; &quot;c&quot; see <a href="https://example.org/x?a=1&amp;b=2">https://example.org/x?a=1&amp;b=2</a>) ok',
    },
    {
      name: 'a link element',
      doc: [
        p({ text: 'see ' }, { type: 'link', url: 'https://a.example/"q', children: [{ text: 'here' }] }, { text: '' }),
      ],
      markdown: 'see [here](https://a.example/"q)',
      html: 'see <a href="https://a.example/&quot;q">here</a>',
    },
    {
      name: 'a user mention and a room mention',
      doc: [p({ text: 'hi ' }, mention(BEN, 'Ben <3'), { text: ' and ' }, roomMention('@room'), { text: '' })],
      markdown: 'hi @Ben <3 and @room',
      html: 'hi <a href="https://matrix.to/#/%40ben%3Aexample.org">@Ben &lt;3</a> and @room',
    },
    {
      name: 'quote lines and blocks joined',
      doc: [{ type: 'block-quote', children: [{ text: 'one\ntwo' }] }, p({ text: 'after' })],
      markdown: '> one\n> two\nafter',
      html: '<blockquote>one<br>two</blockquote><br>after',
    },
    {
      name: 'a backtick fence typed as paragraphs, with its language',
      doc: [p({ text: '```ts' }), p({ text: 'let a = 1 < 2;' }), p({ text: '```' })],
      markdown: '```ts\nlet a = 1 < 2;\n```',
      html: '<pre><code class="language-ts">let a = 1 &lt; 2;</code></pre>',
    },
    {
      name: 'an unclosed fence stays ordinary text',
      doc: [p({ text: '```ts' }), p({ text: 'x' })],
      markdown: '```ts\nx',
      html: '```ts<br>x',
    },
    {
      name: 'consecutive inline-code paragraphs form a fence',
      doc: [p({ text: 'a()', code: true }), p({ text: 'b()', code: true })],
      markdown: '```\na()\nb()\n```',
      html: '<pre><code>a()\nb()</code></pre>',
    },
    {
      name: 'a custom emoji',
      doc: [
        p(
          { text: '' },
          { type: 'emoticon', shortcode: 'blob', mxcUrl: 'mxc://s/id', children: [{ text: '' }] },
          { text: '' },
        ),
      ],
      markdown: ':blob:',
      html: '<img data-mx-emoticon src="mxc://s/id" alt=":blob:" title="blob" height="32">',
    },
  ];
  it.each(cases)('$name', ({ doc, markdown, html }) => {
    expect(serializeMarkdown(doc)).toBe(markdown);
    expect(serializeHtml(doc)).toBe(html);
  });
});

describe('Markdown shortcuts before sending', () => {
  const cases: { name: string; text: string; html: string }[] = [
    {
      name: 'bold, italic, both',
      text: '***a*** **b** *c*',
      html: '<em><strong>a</strong></em> <strong>b</strong> <em>c</em>',
    },
    {
      name: 'underscores only outside words',
      text: 'snake_case_name and __bold__ _it_',
      html: 'snake_case_name and <strong>bold</strong> <em>it</em>',
    },
    {
      name: 'strikethrough, code, link',
      text: '~~x~~ `y` [z](https://z.example)',
      html: '<del>x</del> <code>y</code> <a href="https://z.example">z</a>',
    },
    { name: 'marked text may not start with white space', text: '** not bold**', html: '** not bold**' },
  ];
  it.each(cases)('$name', ({ text, html }) => {
    expect(serializeHtml(applyMarkdownShortcuts([p({ text })]))).toBe(html);
  });

  it('joins "> " paragraphs into one quote and leaves fenced text alone', () => {
    const doc = applyMarkdownShortcuts([
      p({ text: '> **one**' }),
      p({ text: '>' }),
      p({ text: '```' }),
      p({ text: '> **raw**' }),
      p({ text: '```' }),
    ]);
    expect(doc[0]).toEqual({
      type: 'block-quote',
      children: [{ text: 'one', bold: true }, { text: '\n' }, { text: '' }],
    });
    expect(serializeMarkdown(doc)).toBe('> **one**\n> \n```\n> **raw**\n```');
  });
});

describe('block Markdown and blank lines in the HTML', () => {
  const lines = (...texts: string[]) => texts.map((text) => p({ text }));
  const cases: { name: string; doc: ComposerDocument; blocks: boolean; html: string }[] = [
    {
      name: 'bullets of any marker form one list',
      doc: lines('- one', '* two', '+ three'),
      blocks: true,
      html: '<ul><li>one</li><li>two</li><li>three</li></ul>',
    },
    {
      name: 'numbered items keep the first number',
      doc: lines('3. three', '4) four'),
      blocks: true,
      html: '<ol start="3"><li>three</li><li>four</li></ol>',
    },
    {
      name: 'headings, a list and text between blank lines',
      doc: lines('# Title', 'intro', 'more', '', '1. a', '2. b', '', '', '', '###### small', 'end'),
      blocks: true,
      html: '<h1>Title</h1><p>intro<br>more</p><ol><li>a</li><li>b</li></ol><h6>small</h6><p>end</p>',
    },
    {
      name: 'blank lines end paragraphs, however many, and none at the ends',
      doc: lines('', 'a', '', '', '', 'b', ''),
      blocks: false,
      html: '<p>a</p><p>b</p>',
    },
    {
      name: 'without block Markdown list and heading markers stay text',
      doc: lines('- one', '# two'),
      blocks: false,
      html: '- one<br># two',
    },
    {
      name: 'markers without text, hashtags and a lone number stay text',
      doc: lines('#tag', '1.', '-'),
      blocks: true,
      html: '#tag<br>1.<br>-',
    },
  ];
  it.each(cases)('$name', ({ doc, blocks, html }) => {
    expect(serializeHtml(doc, blocks)).toBe(html);
  });

  it('sends a list typed with inline Markdown as formatted HTML and Markdown body', () => {
    const doc = applyMarkdownShortcuts(lines('- **bold** item', '- `code`'));
    const built = buildMessageContent(doc, ADA, false, true);
    expect(built.body).toBe('- **bold** item\n- `code`');
    expect(built.formattedBody).toBe('<ul><li><strong>bold</strong> item</li><li><code>code</code></li></ul>');
  });
});

describe('building the message content', () => {
  const build = (doc: ComposerDocument, force = false) => buildMessageContent(doc, ADA, force);

  it('sends a mention as a permalink with m.mentions, never mentioning oneself', () => {
    const message = build([p({ text: '' }, mention(BEN, 'Ben'), { text: ' ' }, mention(ADA, 'Ada'), { text: '' })]);
    expect(message.content).toEqual({
      msgtype: 'm.text',
      body: '@Ben @Ada',
      format: 'org.matrix.custom.html',
      formatted_body:
        '<a href="https://matrix.to/#/%40ben%3Aexample.org">@Ben</a> <a href="https://matrix.to/#/%40ada%3Aexample.org">@Ada</a>',
      'm.mentions': { user_ids: [BEN] },
    });
  });

  it('sends plain text unformatted unless formatting is forced', () => {
    expect(build([p({ text: 'plain' })]).content).toEqual({ msgtype: 'm.text', body: 'plain', 'm.mentions': {} });
    expect(build([p({ text: 'plain' })], true).formattedBody).toBe('plain');
  });

  it('keeps asterisks in the body when Markdown is off', () => {
    const message = build([p({ text: '**bold**' })]);
    expect(message.formattedBody).toBeNull();
    expect(build(applyMarkdownShortcuts([p({ text: '**bold**' })])).formattedBody).toBe('<strong>bold</strong>');
  });

  it('mentions the room by element or by text, but not inside inline code', () => {
    expect(build([p({ text: 'hey @room!' })]).roomMentioned).toBe(true);
    expect(build([p({ text: '(@everyone)' })]).roomMentioned).toBe(true);
    expect(build([p({ text: 'x@room' })]).roomMentioned).toBe(false);
    expect(build(applyMarkdownShortcuts([p({ text: 'see `@room`' })])).roomMentioned).toBe(false);
    expect(build([p({ text: '' }, roomMention('@all'), { text: '' })]).content['m.mentions']).toEqual({ room: true });
  });

  it('adds the replied-to sender to the mentions handed to the core', () => {
    expect(mentionsInput({ mentionedUserIds: [], roomMentioned: false }, BEN, ADA)).toEqual({ userIds: [BEN] });
    expect(mentionsInput({ mentionedUserIds: [], roomMentioned: false }, ADA, ADA)).toEqual({});
  });
});

describe('parsing text into a document', () => {
  const members = [
    { userId: BEN, displayName: 'Ben Smith' },
    { userId: '@bea:example.org', displayName: 'Bea' },
  ];

  it('finds member and room mentions at word edges, longest first', () => {
    const doc = parseMarkdownToDocument('hi @Ben Smith and @room, not mail@Bea', members, true);
    expect(doc).toEqual([
      p({ text: 'hi ' }, mention(BEN, 'Ben Smith'), { text: ' and ' }, roomMention('@room'), {
        text: ', not mail@Bea',
      }),
    ]);
  });

  it('reads fences, quotes and inline Markdown, and nothing of it without formatting', () => {
    const doc = parseMarkdownToDocument('```\n**x**\n```\n> *q*\nplain **b**', members, true);
    expect(doc).toEqual([
      { type: 'code-block', children: [{ text: '**x**' }] },
      { type: 'block-quote', children: [{ text: 'q', italic: true }] },
      p({ text: 'plain ' }, { text: 'b', bold: true }),
    ]);
    expect(parseMarkdownToDocument('**b**', members, false)).toEqual([p({ text: '**b**' })]);
  });

  it('round-trips a body with a mention through Markdown', () => {
    const body = '**Hello** @Bea, `@room` stays code';
    const doc = parseMarkdownToDocument(body, members, true);
    expect(serializeMarkdown(doc)).toBe(body);
    expect(buildMessageContent(doc, ADA, false)).toMatchObject({
      mentionedUserIds: ['@bea:example.org'],
      roomMentioned: false,
    });
  });
});
