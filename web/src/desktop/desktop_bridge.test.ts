// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';

import { DesktopPicker, pickerEntries } from './desktop_picker';
import { isExternalLink } from './external_link';
import { installDesktopBridge } from './install_desktop_bridge';
import { TestShell } from './test_shell';

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
let uninstall: (() => void) | null = null;

afterEach(() => {
  uninstall?.();
  uninstall = null;
  document.body.innerHTML = '';
  document.documentElement.className = '';
  window.history.replaceState(null, '', '/');
});

function install(answers: ConstructorParameters<typeof TestShell>[0] = {}) {
  const shell = new TestShell(answers);
  uninstall = installDesktopBridge(shell);
  return shell;
}

/** Clicks inside a link; answers whether the page's handler kept the default action from
 * happening (jsdom itself cannot navigate, so the action is stopped after that). */
function clickLink(attributes: Record<string, string>): boolean {
  const anchor = document.createElement('a');
  for (const [name, value] of Object.entries(attributes)) anchor.setAttribute(name, value);
  const inner = document.createElement('span');
  anchor.append(inner);
  document.body.append(anchor);
  let prevented = false;
  const record = (event: Event) => {
    prevented = event.defaultPrevented;
    event.preventDefault();
  };
  window.addEventListener('click', record);
  inner.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
  window.removeEventListener('click', record);
  return prevented;
}

describe('external links', () => {
  it.each([
    ['https://example.org/a', true],
    ['http://example.org', true],
    ['mailto:someone@example.org', true],
    ['javascript:alert(1)', false],
    ['file:///etc/passwd', false],
    ['/r/room', true],
    ['http://[bad', false],
  ])('%s is external: %s', (address, expected) => {
    expect(isExternalLink(address, 'http://localhost/')).toBe(expected);
  });

  it('sends clicks on links to other sites to the system browser and leaves the rest alone', async () => {
    const shell = install();
    const away = clickLink({ href: 'https://example.org/page' });
    const download = clickLink({ href: 'https://example.org/file.zip', download: '' });
    const own = clickLink({ href: '/r/room' });
    await settle();
    expect([away, download, own]).toEqual([true, false, false]);
    expect(shell.commands('open_external')).toEqual([{ url: 'https://example.org/page' }]);
  });

  it('routes window.open of another site to the system browser', async () => {
    const original = vi.fn(() => null);
    window.open = original;
    const shell = install();
    expect(window.open('https://example.org/x')).toBeNull();
    window.open('/own/page');
    await settle();
    expect(shell.commands('open_external')).toEqual([{ url: 'https://example.org/x' }]);
    expect(original).toHaveBeenCalledTimes(1);
  });
});

describe('deep links', () => {
  it('navigates to a new route at start and on every deep-link event, never to the same address', async () => {
    const routes = ['/r/%21a%3Ahs', null, '/r/%21a%3Ahs', 'https://evil.example/'];
    const pops = vi.fn();
    window.addEventListener('popstate', pops);
    const shell = install({ take_deep_link: () => routes.shift() ?? null });
    await settle();
    expect(window.location.pathname).toBe('/r/%21a%3Ahs');
    expect(pops).toHaveBeenCalledTimes(1);
    for (let i = 0; i < 3; i++) {
      shell.emit('deep-link', null);
      await settle();
    }
    expect(pops).toHaveBeenCalledTimes(1);
    expect(window.location.pathname).toBe('/r/%21a%3Ahs');
    window.removeEventListener('popstate', pops);
  });
});

describe('start-up', () => {
  it('marks the document and offers desktopAPI', async () => {
    install({ window_state: () => ({ fullscreen: true }), app_version: () => '26.12.9' });
    await settle();
    expect(document.documentElement.classList.contains('desktop')).toBe(true);
    expect(document.documentElement.classList.contains('desktop-fullscreen')).toBe(true);
    expect(await window.desktopAPI?.getAppVersion()).toBe('26.12.9');
  });

  it('passes exactly the four notification fields and swallows title-bar failures', async () => {
    const shell = install({
      show_notification: () => true,
      set_background_color: () => {
        throw 'no window';
      },
    });
    const shown = await window.desktopAPI!.showNotification({
      title: 'T',
      body: 'B',
      roomUrl: '/r/x',
      extra: 1,
    } as never);
    expect(shown).toBe(true);
    expect(shell.commands('show_notification')).toEqual([{ title: 'T', body: 'B', icon: null, roomUrl: '/r/x' }]);
    await expect(window.desktopAPI!.setTitleBarTheme('#fff')).resolves.toBeUndefined();
  });

  it('hands the room of a clicked notification to the listener until it stops listening', async () => {
    let pending: string | null = '/r/one';
    const shell = install({ take_pending_room: () => pending });
    const opened: string[] = [];
    const stop = window.desktopAPI!.onOpenRoom((room) => opened.push(room));
    shell.emit('open-room', null);
    await settle();
    stop();
    pending = '/r/two';
    shell.emit('open-room', null);
    await settle();
    expect(opened).toEqual(['/r/one']);
  });
});

describe('the source picker', () => {
  it('numbers unnamed screens and keeps window titles', () => {
    const entries = pickerEntries(
      [
        { id: 'screen:1', name: null, thumbnail: 'data:a' },
        { id: 'window:1', name: 'Editor', thumbnail: '' },
        { id: 'screen:2', name: null, thumbnail: 'data:b' },
        { id: 'window:2', name: 'Browser', thumbnail: '' },
        { id: 'window:3', name: 'Terminal', thumbnail: '' },
      ],
      (n) => `Screen ${n}`,
    );
    expect(entries.map((entry) => entry.name)).toEqual(['Screen 1', 'Editor', 'Screen 2', 'Browser', 'Terminal']);
    expect(entries[0]).toEqual({
      id: 'screen:1',
      name: 'Screen 1',
      display_id: '',
      thumbnail: { dataUrl: 'data:a' },
      appIcon: null,
    });
  });

  it('answers an earlier pending request with null when a second one opens', async () => {
    const picker = new DesktopPicker();
    const opener = vi.fn();
    picker.onOpen(opener);
    const first = picker.open();
    const second = picker.open();
    picker.answer({ id: 'screen:1', name: 'Screen 1', audio: false });
    await expect(first).resolves.toBeNull();
    await expect(second).resolves.toEqual({ id: 'screen:1', name: 'Screen 1', audio: false });
    expect(opener).toHaveBeenCalledTimes(2);
  });
});
