// @vitest-environment jsdom
// The page's own sanitiser as a layer of its own: each row is hostile (or borderline) input and
// the exact HTML the layer must answer, so loosening any one of its rules fails a row.
import { describe, expect, it } from 'vitest';

import { MAX_INDENT_NESTING, sanitiseHtml } from './sanitise_html';

const nested = (open: string, close: string, depth: number, inner: string) => open.repeat(depth) + inner + close.repeat(depth);

const cases: Record<string, [input: string, expected: string][]> = {
  'link schemes': [
    ['<a href="javascript:alert(1)">x</a>', '<a>x</a>'],
    ['<a href="JaVaScRiPt:alert(1)">x</a>', '<a>x</a>'],
    ['<a href=" \u0001javascript:alert(1)">x</a>', '<a>x</a>'],
    ['<a href="java&#x09;scr&#x0A;ipt:alert(1)">x</a>', '<a>x</a>'],
    ['<a href="&#x6A;avascript&colon;alert(1)">x</a>', '<a>x</a>'],
    ['<a href="vbscript:msgbox(1)">x</a>', '<a>x</a>'],
    ['<a href="data:text/html,<script>alert(1)</script>">x</a>', '<a>x</a>'],
    ['<a href="file:///etc/passwd">x</a>', '<a>x</a>'],
    ['<a href="blob:https://x/1">x</a>', '<a>x</a>'],
    ['<a href="matrixx:u/a:x">x</a>', '<a>x</a>'],
    ['<a href="/welcome/evil.example?add=1">x</a>', '<a>x</a>'],
    ['<a href="//evil.example/">x</a><a href="#f">y</a><a href="?q">z</a>', '<a>x</a><a>y</a><a>z</a>'],
    [
      '<a href="https://a.example/?b=1&amp;c=2">h</a><a href="http://a.example">p</a><a href="ftp://a.example/f">f</a>',
      '<a href="https://a.example/?b=1&amp;c=2">h</a><a href="http://a.example">p</a><a href="ftp://a.example/f">f</a>',
    ],
    [
      '<a href="mailto:a@example.org">m</a><a href="magnet:?xt=urn:btih:abc">g</a><a href="matrix:r/room:example.org?action=join">r</a>',
      '<a href="mailto:a@example.org">m</a><a href="magnet:?xt=urn:btih:abc">g</a><a href="matrix:r/room:example.org?action=join">r</a>',
    ],
  ],
  attributes: [
    ['<a href="https://x/" onclick="steal()" style="color:red" title="t" rel="opener" ping="https://e/">x</a>', '<a href="https://x/">x</a>'],
    ['<a name="top" target="_self">x</a>', '<a name="top" target="_self">x</a>'],
    ['<span href="https://x/" title="t">s</span>', '<span>s</span>'],
    ['<p id="i" data-x="1" aria-label="l" onmouseover="x()" style="position:fixed">p</p>', '<p>p</p>'],
    ['<div data-mx-maths="x^2" data-mx-spoiler="">d</div>', '<div data-mx-maths="x^2">d</div>'],
    ['<span data-user-id="@me:x" data-room-mention="" role="button" tabindex="0">s</span>', '<span>s</span>'],
    ['<ol start="3" type="a" reversed=""><li value="9">x</li></ol>', '<ol start="3"><li>x</li></ol>'],
    ['<td colspan="999" rowspan="9">c</td>', 'c'],
    ['<details open=""><summary>s</summary>b</details>', '<details><summary>s</summary>b</details>'],
  ],
  colours: [
    ['<span data-mx-spoiler="plot" data-mx-color="#ff00AA" data-mx-bg-color="#000000">s</span>', '<span data-mx-spoiler="plot" data-mx-color="#ff00AA" data-mx-bg-color="#000000">s</span>'],
    ['<font color="red" data-mx-color="#12345" data-mx-bg-color="url(x)">f</font>', '<font>f</font>'],
    ['<font color="#123456">f</font>', '<font color="#123456">f</font>'],
  ],
  classes: [
    ['<code class="language-rust">c</code>', '<code class="language-rust">c</code>'],
    ['<code class="language-rust evil">c</code>', '<code>c</code>'],
    ['<code class="mention-pill">c</code><span class="mention-pill">@room</span>', '<code>c</code><span>@room</span>'],
    ['<pre class="language-rust"><code>x</code></pre>', '<pre><code>x</code></pre>'],
    ['<code class="language-x&quot;y">c</code>', '<code>c</code>'],
  ],
  nesting: [
    [
      nested('<blockquote>', '</blockquote>', 100, 'deep'),
      nested('<blockquote>', '</blockquote>', MAX_INDENT_NESTING, 'deep'),
    ],
    [
      nested('<ul><li>', '</li></ul>', 30, 'x'),
      `${nested('<ul><li>', '</li></ul>', MAX_INDENT_NESTING, `${'<li>'.repeat(20)}x${'</li>'.repeat(20)}`)}`,
    ],
    ['<blockquote>a</blockquote>'.repeat(30), '<blockquote>a</blockquote>'.repeat(30)],
    ['<a href="https://a/">x<a href="https://b/">y</a></a>', '<a href="https://a/">x</a><a href="https://b/">y</a>'],
  ],
  images: [
    ['<img src="mxc://example.org/abc-1_X" alt="a" title="t" width="32" height="32">', '<img src="mxc://example.org/abc-1_X" alt="a" title="t" width="32" height="32">'],
    ['<img src="https://evil.example/track.png">', '<img>'],
    ['<img src="data:image/png;base64,AAAA">', '<img>'],
    ['<img src="mxc://example.org/../../x">', '<img>'],
    ['<img src="mxc://example.org/a?b=1">', '<img>'],
    ['<img src="javascript:alert(1)">', '<img>'],
    ['<img src="x" onerror="alert(1)" srcset="https://e/x 1x" usemap="#m" ismap="">', '<img>'],
    ['<picture><source srcset="https://e/x"><img src="mxc://s/a"></picture>', '<img src="mxc://s/a">'],
  ],
  'dropped elements': [
    ['<script>alert(1)</script>ok', 'ok'],
    ['<style>body{display:none}</style>ok', 'ok'],
    ['<iframe src="https://evil.example/">inside</iframe>ok', 'ok'],
    ['<svg><a href="javascript:x">s</a></svg>ok', 'ok'],
    ['<math><mi href="javascript:x">m</mi></math>ok', 'ok'],
    ['<template><img src="x"></template>ok', 'ok'],
    ['<textarea>&lt;/textarea&gt;&lt;img src=x onerror=y&gt;</textarea>ok', 'ok'],
    ['<form action="https://e/"><input name="x" value="v"><button>b</button></form>', 'b'],
    ['<object data="https://e/x">fallback</object><embed src="https://e/y">ok', 'ok'],
    ['<select><option>o</option></select><applet>a</applet><noembed>n</noembed>ok', 'ok'],
    ['<meta http-equiv="refresh" content="0;url=https://e/"><link rel="stylesheet" href="https://e/c.css"><base href="https://e/">ok', 'ok'],
    ['<!-- <img src=x onerror=y> -->ok', 'ok'],
    ['<mx-reply><blockquote>q</blockquote></mx-reply>a', '<blockquote>q</blockquote>a'],
  ],
};

describe("the page's sanitiser", () => {
  for (const [rule, rows] of Object.entries(cases)) {
    it.each(rows)(`${rule}: %s`, (input, expected) => {
      expect(sanitiseHtml(input)).toBe(expected);
    });
  }
});
