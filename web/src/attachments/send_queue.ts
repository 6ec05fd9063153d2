/** Sending the tray's files: each becomes a media message, strictly one after another, while
 * their uploads (started when they were added) run side by side. The composer's text becomes
 * the caption of a single file, or goes first as its own message. */
import type { RoomTimeline } from '../rpc';
import type { Attachment } from './attachment_tray';
import { UploadCancelled } from './core_upload';
import { sendsMediaFacts, type UploadRegistry, type UploadResult } from './upload_registry';

/** The composer's message as built for sending. */
export interface OutgoingMessage {
  body: string;
  html: string | null;
  mentionedUserIds: string[];
  roomMentioned: boolean;
}

export interface ReplyRef {
  eventId: string;
  sender: string;
}

export interface LeadingText {
  message: OutgoingMessage;
  replyTo: ReplyRef | null;
  /** The attachment ids of the batch, whose uploads settle before the text goes. */
  batch: string[];
}

export interface QueueItem {
  attachmentId: string;
  file: File;
  caption: string;
  spoiler: boolean;
  replyTo: ReplyRef | null;
  captionExtra: OutgoingMessage | null;
  leadingText: LeadingText | null;
}

/** The queue items of one send: the reply target on the first item, the text as the caption of
 * a lone uncaptioned file, else as a message sent before the first file. */
export function queueItemsFor(attachments: readonly Attachment[], message: OutgoingMessage | null, replyTo: ReplyRef | null): QueueItem[] {
  const items: QueueItem[] = attachments.map((attachment, index) => ({
    attachmentId: attachment.id,
    file: attachment.file,
    caption: attachment.caption.trim(),
    spoiler: attachment.spoiler,
    replyTo: index === 0 ? replyTo : null,
    captionExtra: null,
    leadingText: null,
  }));
  if (!message || items.length === 0) return items;
  if (items.length === 1 && items[0].caption === '') {
    items[0].caption = message.body;
    items[0].captionExtra = message;
  } else {
    items[0].leadingText = { message, replyTo, batch: items.map((item) => item.attachmentId) };
    items[0].replyTo = null;
  }
  return items;
}

export interface MentionsInput {
  userIds?: string[];
  room?: boolean;
}

/** The mentions of a file message: those of its caption message and the replied sender (never
 * the own user); none when it has neither. */
export function fileMentions(captionExtra: OutgoingMessage | null, replyTo: ReplyRef | null, ownUserId: string): MentionsInput | null {
  if (!captionExtra && !replyTo) return null;
  const userIds = [...(captionExtra?.mentionedUserIds ?? [])];
  if (replyTo && replyTo.sender && replyTo.sender !== ownUserId && !userIds.includes(replyTo.sender)) userIds.push(replyTo.sender);
  const mentions: MentionsInput = {};
  if (userIds.length > 0) mentions.userIds = userIds;
  if (captionExtra?.roomMentioned) mentions.room = true;
  return mentions;
}

/** What `sendUploaded` receives for one item. */
export function uploadedFileOf(item: QueueItem, result: UploadResult, ownUserId: string): Record<string, unknown> {
  const type = item.file.type || 'application/octet-stream';
  const facts = sendsMediaFacts(type);
  const picture = facts.size && !facts.duration;
  return {
    source: result.source,
    size: result.size,
    filename: item.file.name,
    mimetype: type,
    caption: item.caption === '' ? null : item.caption,
    captionHtml: item.captionExtra?.html ?? null,
    mentions: fileMentions(item.captionExtra, item.replyTo, ownUserId),
    width: facts.size ? (result.width ?? null) : null,
    height: facts.size ? (result.height ?? null) : null,
    durationMs: facts.duration ? (result.durationMs ?? null) : null,
    thumbnail: facts.size ? result.thumbnail : null,
    isAnimated: picture ? (result.isAnimated ?? false) : false,
    spoiler: facts.spoiler ? item.spoiler : false,
    replyTo: item.replyTo?.eventId ?? null,
  };
}

export interface QueueState {
  running: boolean;
  current: QueueItem | null;
  position: number;
  total: number;
}

export interface QueueDeps {
  uploads: UploadRegistry;
  timeline(): Promise<RoomTimeline>;
  ownUserId(): string;
  /** A leading text failed, a file failed, or several of a run failed. */
  report(problem: { kind: 'text'; error: string } | { kind: 'file'; error: string } | { kind: 'summary'; failed: number; total: number }): void;
}

const errorMessage = (error: unknown) => (error instanceof Error ? error.message : String(error));

export class SendQueue {
  private items: QueueItem[] = [];
  private state: QueueState = { running: false, current: null, position: 0, total: 0 };
  private readonly listeners = new Set<() => void>();
  private runId = 0;
  private failed = 0;

  constructor(private readonly deps: QueueDeps) {}

  snapshot = (): QueueState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Appends items; starts the run when idle. Answers when the run this joined has ended. */
  enqueue(items: readonly QueueItem[]): Promise<void> {
    this.items.push(...items);
    if (this.state.running) {
      this.setState({ ...this.state, total: this.state.total + items.length });
      return Promise.resolve();
    }
    return this.run();
  }

  /** Sends waiting leading texts without their files, stops the running send and forgets every
   * queued upload. */
  cancel(): void {
    if (!this.state.running) return;
    this.runId += 1;
    const dropped = [...(this.state.current ? [this.state.current] : []), ...this.items];
    this.items = [];
    for (const item of dropped) {
      this.deps.uploads.forget(item.attachmentId);
      if (item.leadingText && item !== this.state.current) void this.sendText(item.leadingText, false);
    }
    this.setState({ running: false, current: null, position: 0, total: 0 });
  }

  private setState(state: QueueState): void {
    this.state = state;
    for (const listener of this.listeners) listener();
  }

  private async run(): Promise<void> {
    const runId = ++this.runId;
    this.failed = 0;
    let position = 0;
    this.setState({ running: true, current: null, position: 0, total: this.items.length });
    while (this.items.length > 0 && runId === this.runId) {
      const item = this.items.shift()!;
      position += 1;
      this.setState({ ...this.state, current: item, position });
      await this.sendItem(item, runId);
    }
    if (runId !== this.runId) return;
    const total = this.state.total;
    if (total > 1 && this.failed > 0) this.deps.report({ kind: 'summary', failed: this.failed, total });
    this.setState({ running: false, current: null, position: 0, total: 0 });
  }

  private async sendText(leading: LeadingText, waitForUploads: boolean): Promise<void> {
    if (waitForUploads) {
      await Promise.all(leading.batch.map((id) => this.deps.uploads.get(id)?.result.catch(() => undefined)));
    }
    try {
      const timeline = await this.deps.timeline();
      const { message, replyTo } = leading;
      const mentions = fileMentions(message, replyTo, this.deps.ownUserId()) ?? {};
      await timeline.sendMessage('text', message.body, message.html, replyTo?.eventId ?? null, mentions);
    } catch (error) {
      this.deps.report({ kind: 'text', error: errorMessage(error) });
    }
  }

  private async sendItem(item: QueueItem, runId: number): Promise<void> {
    try {
      if (item.leadingText) {
        // Cancelling settles the batch's uploads at once, so a waiting text still goes.
        await this.sendText(item.leadingText, true);
      }
      if (runId !== this.runId) return;
      const timeline = this.deps.timeline();
      let record = this.deps.uploads.get(item.attachmentId);
      if (!record || record.status === 'error') record = this.deps.uploads.start(item.attachmentId, item.file, timeline);
      const result = await record.result;
      if (runId !== this.runId) return;
      await (await timeline).sendUploaded(uploadedFileOf(item, result, this.deps.ownUserId()));
      this.deps.uploads.forget(item.attachmentId);
    } catch (error) {
      if (runId !== this.runId || error instanceof UploadCancelled) return;
      this.failed += 1;
      this.deps.report({ kind: 'file', error: errorMessage(error) });
    }
  }
}
