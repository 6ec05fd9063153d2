// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';

import { buildBody } from './body_dom';
import { sanitiseHtml } from './sanitise_html';

describe('custom emoji of a room', () => {
  it('puts known shortcodes in as pictures, outside code and links, and leaves unknown ones as text', () => {
    const emoticons = new Map([['blob_wave', 'mxc://x/wave']]);
    const html = sanitiseHtml('hi :blob_wave: and :nope: <code>:blob_wave:</code> <a href="https://x">:blob_wave:</a>');
    const parts = buildBody(html, { ownUserId: '@me:x', mentions: true, texts: { code: 'code', copy: 'Copy', copied: 'Copied!', spoiler: 'Spoiler' }, emoticons });
    const images = [...parts.fragment.querySelectorAll('img')];
    expect(images).toHaveLength(1);
    expect([images[0].getAttribute('alt'), images[0].title, images[0].getAttribute('data-media-mxc'), images[0].getAttribute('src')]).toEqual(['', ':blob_wave:', 'mxc://x/wave', null]);
    expect(parts.images.map((image) => image.mxc)).toEqual(['mxc://x/wave']);
    expect(parts.fragment.textContent).toContain(':nope:');
    expect(parts.fragment.querySelector('code')?.textContent).toBe(':blob_wave:');
  });
});
