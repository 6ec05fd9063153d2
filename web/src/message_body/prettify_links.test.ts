// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';

import { buildBody } from './body_dom';
import { shortDomain } from './prettify_links';

describe('prettified links', () => {
  it.each([
    ['https://www.example.com/a/b?c', 'example.com'],
    ['https://docs.dev.example.com/', 'example.com'],
    ['https://news.bbc.co.uk/sport', 'bbc.co.uk'],
    ['https://example.co.uk', 'example.co.uk'],
    ['https://shop.example.de', 'example.de'],
    ['http://localhost:8080/x', 'localhost'],
    ['mailto:someone@example.org', null],
    ['not a url', null],
  ])('shorten %s to %s', (address, domain) => {
    expect(shortDomain(address)).toBe(domain);
  });

  const texts = { code: 'code', copy: 'Copy', copied: 'Copied', spoiler: 'Spoiler' };
  const render = (html: string, prettify: boolean) => {
    const host = document.createElement('div');
    host.append(buildBody(html, { ownUserId: '@me:x', mentions: true, texts, prettify }).fragment);
    return host;
  };

  it('show the short domain with the full text kept, but leave user links, short links and the setting off alone', () => {
    const html =
      'see https://www.example.com/long/path and <a href="https://example.org">example.org</a> ' +
      'with <a href="https://matrix.to/#/@bob:x">Bob</a>';
    const on = render(html, true);
    const links = on.querySelectorAll('a.prettified-link');
    expect(links).toHaveLength(1);
    expect(links[0].querySelector('.pretty-text')?.textContent).toBe('example.com');
    expect(links[0].querySelector('.full-text')?.textContent).toBe('https://www.example.com/long/path');
    expect(on.querySelector('.mention-pill')?.textContent).toBe('@Bob');
    expect(render(html, false).querySelector('.prettified-link')).toBeNull();
  });
});
