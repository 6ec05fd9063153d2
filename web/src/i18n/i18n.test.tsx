// @vitest-environment jsdom
import { act, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { useTranslation } from 'react-i18next';

import { currentLanguage, i18n, loadingMessages, setLanguage } from './i18n';
import { splitAtTags, TaggedText } from './tagged_text';

afterEach(() => {
  setLanguage('en');
  localStorage.clear();
});

describe('texts', () => {
  it.each([
    { count: 0, en: '0m ago', de: 'vor 0 Min.' },
    { count: 1, en: '1m ago', de: 'vor 1 Min.' },
    { count: 2, en: '2m ago', de: 'vor 2 Min.' },
  ])('pick the plural form for $count', ({ count, en, de }) => {
    expect(i18n.t('time.minutesAgo', { count })).toBe(en);
    expect(i18n.t('time.minutesAgo', { count, lng: 'de' })).toBe(de);
  });

  it('switch mounted views and store the choice as plain text', async () => {
    function Title() {
      const { t } = useTranslation();
      return <p>{t('welcome.title')}</p>;
    }
    render(<Title />);
    expect(screen.getByText('Welcome to Halvorsine')).toBeTruthy();
    await act(async () => setLanguage('de'));
    expect(screen.getByText('Willkommen bei Halvorsine')).toBeTruthy();
    expect(localStorage.getItem('hv_language')).toBe('de');
    expect(currentLanguage()).toBe('de');
    expect(loadingMessages()[0]).toBe('Beschwöre die Magie...');
  });

  it('show a value with markup characters literally', () => {
    const { container } = render(<p>{i18n.t('common.error', { error: '<b>&amp;</b>' })}</p>);
    expect(container.textContent).toBe('Something went wrong: <b>&amp;</b>');
    expect(container.querySelector('b')).toBeNull();
  });
});

describe('tagged texts', () => {
  it('are split at their tags before values go in', () => {
    expect(splitAtTags('<user>{{user}}</user> was removed by <kicker>{{kicker}}</kicker>.')).toEqual([
      { tag: 'user', text: '{{user}}' },
      { tag: null, text: ' was removed by ' },
      { tag: 'kicker', text: '{{kicker}}' },
      { tag: null, text: '.' },
    ]);
  });

  it('render each tag by its renderer and every value as text', () => {
    const { container } = render(
      <TaggedText
        textKey="timeline.userKicked"
        values={{ user: '<kicker>Mallory</kicker>', kicker: 'Bob' }}
        tags={{ user: (name) => <em>{name}</em>, kicker: (name) => <strong>{name}</strong> }}
      />,
    );
    expect(container.querySelector('em')?.textContent).toBe('<kicker>Mallory</kicker>');
    expect(container.querySelectorAll('strong')).toHaveLength(1);
    expect(container.textContent).toBe('<kicker>Mallory</kicker> was removed by Bob.');
  });
});
