import { describe, expect, it } from 'vitest';

import { checkAccountDataContent, contentText } from './account_data_content';

describe('account-data content', () => {
  it('accepts a JSON object', () => {
    expect(checkAccountDataContent('{ "theme": "dark" }')).toEqual({ ok: true, content: { theme: 'dark' } });
  });

  it.each(['[1, 2]', 'null', '"text"', '42'])('refuses %s as not an object', (text) => {
    expect(checkAccountDataContent(text)).toMatchObject({ ok: false, notObject: true });
  });

  it("gives the parser's message for text that is not JSON", () => {
    const check = checkAccountDataContent('{ "theme": ');
    expect(check.ok).toBe(false);
    expect(check.ok === false && !check.notObject && check.message.length > 0).toBe(true);
  });

  it('prints content indented by two and an absent event as {}', () => {
    expect(contentText({ a: [1] })).toBe('{\n  "a": [\n    1\n  ]\n}');
    expect(contentText(null)).toBe('{}');
  });
});
