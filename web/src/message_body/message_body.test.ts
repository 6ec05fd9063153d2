// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';

import { buildBody } from './body_dom';
import { isOnlyParagraphs, previewText, renderContentHtml, stripReplyFallback } from './body_source';
import hostile from './hostile_html.json';
import { previewUrl, siteName } from './link_preview';
import { openStreetMapUrl, undecryptableText } from './placeholders';
import { sanitiseHtml } from './sanitise_html';

const texts = { code: 'code', copy: 'Copy', copied: 'Copied!', spoiler: 'Spoiler' };
const body = (html: string) => {
  const parts = buildBody(sanitiseHtml(html), { ownUserId: '@me:x', mentions: true, texts });
  const root = document.createElement('div');
  root.append(parts.fragment);
  return { root, parts };
};

describe('received HTML on the page', () => {
  it.each(hostile)('renders %s inert', (html) => {
    const { root } = body(html);
    for (const element of root.querySelectorAll('*')) {
      const tag = element.tagName.toLowerCase();
      expect(['script', 'style', 'iframe', 'object', 'embed', 'form', 'input', 'svg', 'math', 'meta', 'link', 'base', 'video', 'audio', 'template', 'noscript']).not.toContain(tag);
      for (const attribute of element.attributes) {
        expect(attribute.name).not.toMatch(/^on|^style$|^srcset$|^background$|^formaction$|^xlink/);
        if (attribute.name === 'href') expect(attribute.value).toMatch(/^(https?|ftp|mailto|magnet|matrix):/i);
        // Only the page's own marks survive: a sender cannot write them.
        if (attribute.name.startsWith('data-')) expect(attribute.name).toBe('data-mx-spoiler');
      }
      if (tag === 'img') expect(element.getAttribute('src')).toBeNull();
    }
    expect(root.querySelector('.mention-pill')).toBeNull();
  });

  it('keeps what the core keeps: structure, links, spoilers, code classes, mxc pictures by reference', () => {
    const { root, parts } = body(
      '<p><b>b</b> <a href="https://matrix.org/">m</a></p><span data-mx-spoiler="plot">s</span>' +
        '<pre><code class="language-rust evil">fn main() {}</code></pre><img src="mxc://example.org/abc" alt="a">',
    );
    expect(root.querySelector('b')?.textContent).toBe('b');
    expect(root.querySelector('a')?.getAttribute('rel')).toBe('noopener noreferrer');
    expect(parts.spoilers).toHaveLength(1);
    expect(root.querySelector('.hv-spoiler-reason')?.textContent).toBe('(plot) ');
    expect(root.querySelector('code')?.className).toBe('');
    expect(parts.copyButtons[0].text).toBe('fn main() {}');
    expect(parts.images.map((image) => image.mxc)).toEqual(['mxc://example.org/abc']);
  });

  it('keeps matrix: links, which the link handler opens inside the program', () => {
    const { root } = body('<a href="matrix:r/room:example.org?action=join">room</a> <a href="matrix:u/alice:example.org">alice</a>');
    expect([...root.querySelectorAll('a')].map((a) => a.getAttribute('href'))).toEqual([
      'matrix:r/room:example.org?action=join',
      'matrix:u/alice:example.org',
    ]);
  });

  it('makes user permalinks pills, bare addresses links, and room mentions only at a word start', () => {
    const { root, parts } = body(
      '<a href="https://matrix.to/#/@me:x">Me</a> see https://example.org/a). hi@room (@room) @ROOM, <code>@room</code>',
    );
    expect(parts.pills.map((pill) => [pill.userId, pill.element.textContent, pill.element.className])).toEqual([
      ['@me:x', '@Me', 'mention-pill mention-pill-self'],
    ]);
    expect([...root.querySelectorAll('a')].map((a) => a.getAttribute('href'))).toEqual(['https://example.org/a']);
    expect([...root.querySelectorAll('.room-mention')].map((m) => m.textContent)).toEqual(['@room', '@ROOM']);
  });
});

describe('the source of a body', () => {
  it('uses the plain body without its reply fallback when the HTML has no tags', () => {
    expect(stripReplyFallback('> <@a:x> quoted\n> more\n\nanswer\n> kept')).toBe('answer\n> kept');
    expect(renderContentHtml('a < b\nc', null)).toBe('a &lt; b<br>c');
    expect(renderContentHtml('x', 'no tags here')).toBe('x');
    expect(renderContentHtml('x', '<mx-reply><blockquote>old</blockquote></mx-reply> <em>new</em>')).toBe('<em>new</em>');
    expect(isOnlyParagraphs('<p>a<br>b</p>')).toBe(true);
    expect(isOnlyParagraphs('<p><b>a</b></p>')).toBe(false);
  });

  it('gives a one-line preview from the HTML when there is markup, else from the body', () => {
    expect(previewText('# Plan\n- a\n- b', '<h1>Plan</h1><ul><li>a</li><li><b>b</b></li></ul>')).toBe('Plan a b');
    expect(previewText('> <@a:x> old\n\nline one\nline two', null)).toBe('line one line two');
    expect(previewText('x', '<p>a</p><img src="https://evil.example/x.png" onerror="alert(1)">')).toBe('a');
  });

  it('finds the link to preview and the name of its site', () => {
    expect(previewUrl('look: https://www.example.co.uk/page?x=1).', null)).toBe('https://www.example.co.uk/page?x=1');
    expect(previewUrl('https://matrix.to/#/@a:x', null)).toBeNull();
    expect(previewUrl('none', '<a href="http://site.test/">x</a>')).toBe('http://site.test/');
    // The HTML is read as the address the link opens: its references are characters.
    expect(previewUrl('none', '<a href="https://a.test/?x=1&amp;y=2&#38;z">x</a>')).toBe('https://a.test/?x=1&y=2&z');
    expect(previewUrl('none', '<p>https://a.test/p&quot;q &lt;b&gt;</p>')).toBe('https://a.test/p');
    expect(siteName('https://www.example.org/a')).toBe('example');
    expect(siteName('http://localhost:8080/')).toBe('localhost');
    expect(siteName('http://127.0.0.1:35207/article')).toBe('127.0.0.1');
    expect(siteName('http://[::1]:8080/')).toBe('[::1]');
  });

  it('names undecryptable reasons and maps geo addresses', () => {
    expect(undecryptableText('unknown', true)).toBe('timeline.decryptWaitingForKey');
    expect(undecryptableText('unknown', false)).toBe('timeline.decryptUnverifiedSession');
    expect(undecryptableText(null, false)).toBe('timeline.couldNotDecrypt');
    expect(openStreetMapUrl('geo:51.5,-0.12;u=35')).toBe('https://www.openstreetmap.org/?mlat=51.5&mlon=-0.12#map=16/51.5/-0.12');
    expect(openStreetMapUrl('geo:north')).toBeNull();
  });
});
