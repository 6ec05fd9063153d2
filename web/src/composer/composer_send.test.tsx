// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { createStore, Provider } from 'jotai';
import type { ReactNode } from 'react';
import { MemoryRouter } from 'react-router';
import { describe, expect, it, vi } from 'vitest';

import '../i18n/i18n';
import { toastsAtom } from '../feedback';
import type { HalvorClient } from '../rpc';
import { emptyDocument, type ComposerDocument } from './document';
import { useComposerSend, type SendOptions } from './use_composer_send';

const OWN = '@ada:s';

function setup(sendMessage: (...args: unknown[]) => Promise<unknown>, replyTo: SendOptions['replyTo'] = null) {
  const store = createStore();
  const timeline = { sendMessage: vi.fn(sendMessage) };
  const client = { timelineOf: vi.fn(async () => timeline) } as unknown as HalvorClient;
  let document: ComposerDocument = emptyDocument();
  const holder = { document: () => document, setDocument: (next: ComposerDocument) => (document = next) };
  const onClearReply = vi.fn();
  const options: SendOptions = {
    client,
    roomId: '!r:s',
    roomName: 'Kitchen',
    threadId: null,
    ownUserId: OWN,
    members: [],
    markdown: true,
    replyTo,
    onClearReply,
    beforeSend: () => undefined,
  };
  const wrapper = ({ children }: { children: ReactNode }) => (
    <Provider store={store}>
      <MemoryRouter>{children}</MemoryRouter>
    </Provider>
  );
  const { result } = renderHook(() => useComposerSend(() => holder, options), { wrapper });
  return {
    send: () => act(() => result.current()),
    startSend: () => result.current(),
    type: (text: string) => (document = [{ type: 'paragraph', children: [{ text }] }]),
    document: () => document,
    toasts: () => store.get(toastsAtom).map((toast) => toast.message),
    timeline,
    onClearReply,
  };
}

describe('sending from the composer', () => {
  it('sends the built message with the reply and mentions, then clears the field and the reply', async () => {
    const composer = setup(async () => null, { eventId: '$q', sender: '@ben:s', senderName: 'Ben', text: 'hi' });
    composer.type('**yes**');
    await composer.send();
    expect(composer.timeline.sendMessage).toHaveBeenCalledWith('text', '**yes**', '<strong>yes</strong>', '$q', {
      userIds: ['@ben:s'],
    });
    expect(composer.document()).toEqual(emptyDocument());
    expect(composer.onClearReply).toHaveBeenCalled();
  });

  it('puts a refused message back, ahead of anything typed since, and keeps the reply', async () => {
    let refuse!: (error: Error) => void;
    const composer = setup(() => new Promise((_, reject) => (refuse = reject)), {
      eventId: '$q',
      sender: '@ben:s',
      senderName: 'Ben',
      text: 'hi',
    });
    composer.type('first');
    const sending = composer.startSend();
    await vi.waitFor(() => expect(composer.timeline.sendMessage).toHaveBeenCalled());
    expect(composer.document()).toEqual(emptyDocument());
    composer.type('second');
    await act(async () => {
      refuse(new Error('server on fire'));
      await sending;
    });
    expect(composer.document().map((block) => block.children[0])).toEqual([{ text: 'first' }, { text: 'second' }]);
    expect(composer.toasts()).toEqual(['Failed to send: server on fire']);
    expect(composer.onClearReply).not.toHaveBeenCalled();
  });

  it('shows a refused command verbatim and keeps its text', async () => {
    const composer = setup(async () => null);
    composer.type('/spoiler');
    await composer.send();
    expect(composer.timeline.sendMessage).not.toHaveBeenCalled();
    expect(composer.toasts()).toEqual(['Usage: /spoiler ["reason"] <message>']);
    expect(composer.document().map((block) => block.children[0])).toEqual([{ text: '/spoiler' }]);
  });

  it('hands a message to an opened timeline in the same task as the key press', async () => {
    const composer = setup(async () => null);
    composer.type('first');
    await composer.send();
    composer.type('second');
    const sending = composer.startSend();
    expect(composer.timeline.sendMessage).toHaveBeenLastCalledWith('text', 'second', null, null, {});
    await act(() => sending);
  });

  it('sends an unknown command name as ordinary text', async () => {
    const composer = setup(async () => null);
    composer.type('/shrug ok');
    await composer.send();
    expect(composer.timeline.sendMessage).toHaveBeenCalledWith('text', '/shrug ok', null, null, {});
  });
});
