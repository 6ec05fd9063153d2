// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';

import page from '../../public/youtube-player.html?raw';
import { playerPageAddress } from './player_page';

async function hashOf(text: string): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text)));
  return `'sha256-${btoa(String.fromCharCode(...digest))}'`;
}
const blockOf = (tag: string) => new RegExp(`<${tag}>([\\s\\S]*?)</${tag}>`).exec(page)?.[1] ?? '';

describe('the player page', () => {
  it('lets its own inline script and style run, and nothing inline besides', async () => {
    const policy = /http-equiv="Content-Security-Policy"\s+content="([^"]+)"/.exec(page)?.[1] ?? '';
    expect(policy).toContain(`script-src ${await hashOf(blockOf('script'))} `);
    expect(policy).toContain(`style-src ${await hashOf(blockOf('style'))};`);
    expect(policy).not.toContain('unsafe');
    expect(page.match(/<script/g)).toHaveLength(1);
  });

  it('takes a stand-in player script only in the test build', () => {
    localStorage.setItem('hv_youtube_player_script', 'http://127.0.0.1:9/iframe_api');
    expect(playerPageAddress(false)).toBe('/youtube-player.html');
    expect(playerPageAddress(true)).toBe('/youtube-player.html?api=http%3A%2F%2F127.0.0.1%3A9%2Fiframe_api');
    localStorage.removeItem('hv_youtube_player_script');
  });
});
