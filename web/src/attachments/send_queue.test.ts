import { describe, expect, it, vi } from 'vitest';

import type { RoomTimeline } from '../rpc';
import type { Attachment } from './attachment_tray';
import { queueItemsFor, SendQueue, uploadedFileOf, type OutgoingMessage, type QueueDeps } from './send_queue';
import { UploadRegistry, type UploadResult } from './upload_registry';

const attachment = (name: string, type = 'image/png', caption = ''): Attachment => ({
  id: name,
  file: new File(['data'], name, { type }),
  previewUrl: '',
  oversized: false,
  caption,
  spoiler: true,
});

const message: OutgoingMessage = { body: 'look @bob', html: '<a href="https://matrix.to/#/@bob:x">bob</a>', mentionedUserIds: ['@bob:x'], roomMentioned: false };
const reply = { eventId: '$r', sender: '@carol:x' };

describe('queueItemsFor', () => {
  it('makes the text the caption of a lone uncaptioned file, with the reply on it', () => {
    const [item] = queueItemsFor([attachment('a.png')], message, reply);
    expect(item).toMatchObject({ caption: 'look @bob', captionExtra: message, leadingText: null, replyTo: reply });
  });

  it.each([
    ['two files', [attachment('a.png'), attachment('b.png')]],
    ['one file that has its own caption', [attachment('a.png', 'image/png', ' own ')]],
  ])('sends the text first with %s, the reply going with the text', (_name, files) => {
    const items = queueItemsFor(files, message, reply);
    expect(items[0].leadingText).toEqual({ message, replyTo: reply, batch: files.map((file) => file.id) });
    expect(items.map((item) => [item.replyTo, item.captionExtra])).toEqual(files.map(() => [null, null]));
    expect(items.map((item) => item.caption)).toEqual(files.map((file) => file.caption.trim()));
  });
});

describe('uploadedFileOf', () => {
  const result: UploadResult = { source: 'mxc://s/a', size: 4, width: 900, height: 600, durationMs: 5000, isAnimated: undefined, thumbnail: { source: 'mxc://s/t', mimetype: 'image/png', width: 800, height: 533, size: 2 } };

  it('sends a picture with its size, thumbnail, spoiler, caption HTML and the mentions of caption and reply', () => {
    const [item] = queueItemsFor([attachment('a.png')], message, reply);
    expect(uploadedFileOf(item, result, '@me:x')).toEqual({
      source: 'mxc://s/a', size: 4, filename: 'a.png', mimetype: 'image/png', caption: 'look @bob', captionHtml: message.html,
      mentions: { userIds: ['@bob:x', '@carol:x'] }, width: 900, height: 600, durationMs: null, thumbnail: result.thumbnail,
      isAnimated: false, spoiler: true, replyTo: '$r',
    });
  });

  it.each([
    ['an SVG picture', 'image/svg+xml', { width: null, height: null, thumbnail: null, spoiler: false, durationMs: null }],
    ['a PDF', 'application/pdf', { width: null, height: null, thumbnail: null, spoiler: false, durationMs: null }],
    ['a video', 'video/webm', { width: 900, height: 600, spoiler: true, durationMs: 5000 }],
    ['a file of no type', '', { mimetype: 'application/octet-stream', spoiler: false }],
  ])('sends %s with only the facts its kind has, and no mentions without caption or reply', (_name, type, expected) => {
    const [item] = queueItemsFor([attachment('f', type)], null, null);
    expect(uploadedFileOf(item, result, '@me:x')).toMatchObject({ ...expected, mentions: null, caption: null, filename: 'f' });
  });
});

/** A queue over a registry whose uploads the test settles, and a timeline that records sends. */
function queueFixture() {
  const settle = new Map<string, { resolve(source: unknown): void; reject(error: Error): void }>();
  const uploads = new UploadRegistry({
    readBytes: async () => new Uint8Array(4),
    measure: async () => ({ thumbnail: null }),
    upload: (_timeline, _bytes, _type, _progress, signal) =>
      new Promise((resolve, reject) => {
        const key = `u${settle.size}`;
        settle.set(key, { resolve, reject });
        signal.addEventListener('abort', () => reject(new Error('aborted')));
      }),
  });
  const sent: string[] = [];
  const timeline = {
    sendMessage: vi.fn(async (_kind: string, body: string) => void sent.push(`text:${body}`)),
    sendUploaded: vi.fn(async (file: { filename: string }) => void sent.push(`file:${file.filename}`)),
  } as unknown as RoomTimeline;
  const reports: unknown[] = [];
  const deps: QueueDeps = { uploads, timeline: async () => timeline, ownUserId: () => '@me:x', report: (problem) => reports.push(problem) };
  const queue = new SendQueue(deps);
  const files = ['one.png', 'two.png', 'three.png'].map((name) => attachment(name));
  for (const file of files) uploads.start(file.id, file.file, deps.timeline());
  const uploadsStarted = () => vi.waitFor(() => expect(settle.size).toBe(files.length));
  return { queue, uploads, settle, sent, reports, files, uploadsStarted };
}

describe('SendQueue', () => {
  it('sends the text once the batch has settled, then the files in order, retrying a failed upload once; failures are told and counted', async () => {
    const { queue, settle, sent, reports, files, uploadsStarted } = queueFixture();
    const run = queue.enqueue(queueItemsFor(files, message, null));
    await uploadsStarted();
    settle.get('u2')!.resolve('mxc://s/3');
    settle.get('u1')!.reject(new Error('too big'));
    expect(sent).toEqual([]);
    settle.get('u0')!.resolve('mxc://s/1');
    await vi.waitFor(() => expect(settle.has('u3')).toBe(true));
    expect(sent).toEqual(['text:look @bob', 'file:one.png']);
    settle.get('u3')!.reject(new Error('too big'));
    await run;
    expect(sent).toEqual(['text:look @bob', 'file:one.png', 'file:three.png']);
    expect(reports).toEqual([{ kind: 'file', error: 'too big' }, { kind: 'summary', failed: 1, total: 3 }]);
    expect(queue.snapshot().running).toBe(false);
  });

  it('stops at a cancel during the second file: nothing more is sent and the uploads are forgotten', async () => {
    const { queue, uploads, settle, sent, files, uploadsStarted } = queueFixture();
    const run = queue.enqueue(queueItemsFor(files, null, null));
    await uploadsStarted();
    settle.get('u0')!.resolve('mxc://s/1');
    await vi.waitFor(() => expect(queue.snapshot().position).toBe(2));
    queue.cancel();
    settle.get('u2')!.resolve('mxc://s/3');
    await run;
    expect(sent).toEqual(['file:one.png']);
    expect(files.map((file) => uploads.get(file.id))).toEqual([undefined, undefined, undefined]);
    expect(queue.snapshot()).toMatchObject({ running: false, current: null });
  });

  it('still sends a waiting text when its files are cancelled', async () => {
    const { queue, sent, files, uploadsStarted } = queueFixture();
    const run = queue.enqueue(queueItemsFor(files, message, null));
    await uploadsStarted();
    queue.cancel();
    await run;
    await vi.waitFor(() => expect(sent).toEqual(['text:look @bob']));
  });
});
