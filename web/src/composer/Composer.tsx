/** The composer under a room's conversation or in a thread panel: the message field, the
 * reply preview, the inline editor of an edited message, and the buttons. */
import { useAtom } from 'jotai';
import {
  lazy,
  memo,
  Suspense,
  useCallback,
  useEffect,
  useImperativeHandle,
  useMemo,
  useRef,
  useState,
  type Ref,
} from 'react';
import { useTranslation } from 'react-i18next';

import { useToast } from '../feedback';
import { useMembers, useRoomSummaryPart } from '../hooks/core_queries';
import { useClient, useOwnUserId } from '../hooks/use_client';
import { accountKey, readValue, writeValue } from '../settings/local_value';
import { usePreferences } from '../settings/preferences';
import { roomName, type RoomSummary } from '../state/room_records';
import type { RoomTimeline } from '../rpc';
import { IconChartBar, IconDots, IconGif, IconMapPin, IconMicrophone, IconMoodSmile, IconPaperclip, IconSend, IconSticker } from '../kit/icons';
import { ComposerMediaPicker } from '../emoji/lazy_pickers';
import type { MediaTab } from '../emoji/ComposerMediaPicker';
import { useStickerWidget } from '../emoji/sticker_widget';
import { IconButton } from '../kit/IconButton';
import { anchorOf, useContextMenu } from '../kit';
import { AttachmentTray } from '../attachments/AttachmentTray';
import { useAttachmentTray } from '../attachments/attachment_tray';
import { queueItemsFor } from '../attachments/send_queue';
import { UploadStrip } from '../attachments/UploadStrip';
import { useSendQueue } from '../attachments/use_send_queue';
import { formatSize } from '../kit/format';
import { SpecialSenders, type SpecialSender } from './SpecialSenders';
import { countEmojiUse } from './autocomplete';
import { isDocumentEmpty, type ComposerDocument } from './document';
import { editStateAtom, editStateOf } from './edit_state';
import { ComposerEditor } from './lazy_editor';
import type { ComposerEditorHandle } from './editor/ComposerEditor';
import { EditPanel } from './EditPanel';
import { IdentityBanner } from './IdentityBanner';
import { ReplyPreview } from './ReplyPreview';
import { composerKey, timelineFor } from './timeline_access';
import { isEditableEntry, useTimelineEntryReader, type EventEntry } from './timeline_entries';
import { useComposerSend, type ReplyTarget } from './use_composer_send';
import { useTypingNotices } from './typing_notices';
import { useFocusOnPrintableKey } from './use_focus_on_key';
import './composer.css';

export interface ComposerHandle {
  startEdit(eventId: string): void;
  /** Files dropped on the conversation join the tray. */
  addFiles(files: readonly File[]): void;
  insertMention(userId: string, displayName: string): void;
  focus(): void;
}

export interface ComposerProps {
  roomId: string;
  threadId?: string | null;
  replyToEventId: string | null;
  onClearReply(): void;
  onSent?(): void;
  handle?: Ref<ComposerHandle>;
}

const EMOJI_USE_KEY = 'hv_emoji_frequency';

// The recorder and its encoder load only when someone records.
const VoiceRecordComposerTile = lazy(() => import('../voice_messages/VoiceRecordComposerTile'));

function useComposerTimeline(roomId: string, threadId: string | null): RoomTimeline | null {
  const client = useClient();
  const [opened, setOpened] = useState<{ key: string; timeline: RoomTimeline }>();
  const key = `${roomId}|${threadId ?? ''}`;
  useEffect(() => {
    let live = true;
    timelineFor(client, roomId, threadId).then(
      (timeline) => live && setOpened({ key, timeline }),
      // The send path reports a timeline that cannot open; here it only means no entries.
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [client, roomId, threadId, key]);
  return opened?.key === key ? opened.timeline : null;
}

function replyTargetOf(
  entry: EventEntry | undefined,
  eventId: string | null,
  undecryptable: string,
): ReplyTarget | null {
  if (!eventId) return null;
  if (!entry) return { eventId, sender: '', senderName: '', text: '' };
  const text = entry.content.type === 'unableToDecrypt' ? undecryptable : (entry.content.body ?? '');
  return { eventId, sender: entry.sender, senderName: entry.senderName || entry.sender, text: text.slice(0, 200) };
}

/** What the composer uses of the room's summary: a message arriving changes none of it. */
const composerPartOf = (room: RoomSummary | undefined) =>
  room
    ? { name: roomName(room), isEncrypted: room.isEncrypted === true, roomMentions: !room.isDirect && !room.isInvite }
    : undefined;

export const Composer = memo(function Composer({
  roomId,
  threadId = null,
  replyToEventId,
  onClearReply,
  onSent,
  handle,
}: ComposerProps) {
  const { t } = useTranslation();
  const client = useClient();
  const ownUserId = useOwnUserId();
  const toast = useToast();
  const [preferences] = usePreferences();
  const room = useRoomSummaryPart(roomId, composerPartOf);
  const members = useMembers(roomId).data ?? [];
  const timeline = useComposerTimeline(roomId, threadId);
  // Read on demand: the composer is not drawn again for every change of the timeline.
  const entries = useTimelineEntryReader(timeline, replyToEventId);
  const editorRef = useRef<ComposerEditorHandle>(null);
  const editPanelRef = useRef<ComposerEditorHandle>(null);
  const boxRef = useRef<HTMLDivElement>(null);
  const [picker, setPicker] = useState<MediaTab | null>(null);
  const [sendingGif, setSendingGif] = useState(false);
  const stickerWidget = useStickerWidget();
  const [empty, setEmpty] = useState(true);
  const [edit, setEdit] = useAtom(editStateAtom);
  const editingHere = edit && edit.roomId === roomId && edit.threadId === threadId ? edit : null;
  const useCountsKey = accountKey(EMOJI_USE_KEY, ownUserId);
  const [emojiUseCounts, setEmojiUseCounts] = useState(() => readValue<Record<string, number>>(useCountsKey, {}));
  const typing = useTypingNotices(timeline, preferences.typingIndicators && !threadId);
  const name = room ? room.name : roomId;
  const key = composerKey(roomId, threadId);
  const tray = useAttachmentTray({ client, roomId, threadId, key });
  const { queue, state: queueState } = useSendQueue(client, roomId, threadId, key, ownUserId);
  const fileInput = useRef<HTMLInputElement>(null);
  const menu = useContextMenu();
  const [special, setSpecial] = useState<SpecialSender | null>(null);
  const oversized = tray.attachments.some((attachment) => attachment.oversized);

  const findEntry = useCallback(
    (eventId: string | null) =>
      eventId ? entries().find((entry) => entry.eventId === eventId || entry.itemKey === eventId) : undefined,
    [entries],
  );
  const replyTo = replyTargetOf(findEntry(replyToEventId), replyToEventId, t('timeline.couldNotDecrypt'));

  const send = useComposerSend(() => editorRef.current, {
    client,
    roomId,
    roomName: name,
    threadId,
    ownUserId,
    members,
    markdown: preferences.markdown,
    replyTo,
    onClearReply,
    onSent,
    beforeSend: typing.stop,
    attachments: {
      count: () => tray.attachments.length,
      refusal: () => (oversized ? t('attachment.removeOversized', { limit: formatSize(tray.limit) }) : null),
      send: (message, reply) => void queue.enqueue(queueItemsFor(tray.take(), message, reply)),
    },
  });

  const addFiles = useCallback(
    (files: readonly File[]) => {
      if (files.length === 0) return;
      tray.add(files);
      editorRef.current?.focus();
    },
    [tray],
  );

  const startEdit = useCallback(
    (eventId: string) => {
      const entry = findEntry(eventId);
      if (entry?.content.type === 'poll' && entry.isOwn && entry.eventId) {
        setSpecial({ kind: 'poll', editing: entry });
        return;
      }
      if (!entry || !isEditableEntry(entry)) {
        toast.error(t('timeline.editNotSent'));
        return;
      }
      setEdit(editStateOf(entry, roomId, threadId));
    },
    [findEntry, roomId, threadId, setEdit, toast, t],
  );

  useImperativeHandle(
    handle,
    () => ({
      startEdit,
      addFiles,
      insertMention: (userId, displayName) => editorRef.current?.insertMention(userId, displayName),
      focus: () => editorRef.current?.focus(),
    }),
    [startEdit, addFiles],
  );

  useFocusOnPrintableKey(!threadId, (text) => editorRef.current?.insertText(text));

  const editLatestOwn = (atStart: boolean, isEmpty: boolean) => {
    if (!atStart || !isEmpty) return false;
    const latest = [...entries()].reverse().find(isEditableEntry);
    if (!latest) return false;
    setEdit(editStateOf(latest, roomId, threadId));
    return true;
  };

  const onChange = (document: ComposerDocument, contentChanged: boolean) => {
    const nowEmpty = isDocumentEmpty(document);
    setEmpty(nowEmpty);
    // Emptying the field (a send clears it) is no typing.
    if (contentChanged && !nowEmpty) typing.changed();
  };

  const onEmojiUsed = (emoji: string) => {
    const next = countEmojiUse(emojiUseCounts, emoji);
    setEmojiUseCounts(next);
    writeValue(useCountsKey, next);
  };

  // A picked emoji goes into the message being edited in this room, else into the composer.
  const insertPicked = (text: string, url?: string) => {
    const target = (editingHere && editPanelRef.current) || editorRef.current;
    if (url) target?.insertEmoticon(text.replace(/^:|:$/g, ''), url);
    else {
      target?.insertText(text);
      onEmojiUsed(text);
    }
  };
  const togglePicker = (tab: MediaTab) => setPicker((open) => (open === tab ? null : tab));

  const editorMembers = useMemo(() => members.filter((member) => !member.isInvite), [members]);

  return (
    <div
      className="hv-composer"
      data-testid={threadId ? 'thread-composer' : 'composer'}
      onPasteCapture={(event) => {
        const files = Array.from(event.clipboardData.files);
        if (files.length === 0) return;
        addFiles(files);
        // The clipboard's text, when it has some, is pasted as usual.
        if (!event.clipboardData.getData('text/plain')) event.preventDefault();
      }}
    >
      {!threadId && (
        <IdentityBanner
          roomId={roomId}
          encrypted={room?.isEncrypted === true}
          nameOf={(userId) => members.find((member) => member.userId === userId)?.displayName || userId}
        />
      )}
      {editingHere && timeline && (
        <EditPanel
          key={`${editingHere.eventId}|${editingHere.draft ?? ''}`}
          state={editingHere}
          entries={entries}
          members={editorMembers}
          markdown={preferences.markdown}
          emojiUseCounts={emojiUseCounts}
          onEmojiUsed={onEmojiUsed}
          onLeave={() => editorRef.current?.focus()}
          editorRef={editPanelRef}
        />
      )}
      <UploadStrip state={queueState} onCancel={() => queue.cancel()} />
      {replyTo && <ReplyPreview target={replyTo} onCancel={onClearReply} />}
      {sendingGif && (
        <div className="hv-composer-strip" role="status">
          {t('composer.sendingGif')}
        </div>
      )}
      <AttachmentTray attachments={tray.attachments} limit={tray.limit} onRemove={tray.remove} onUpdate={tray.update} />
      {special?.kind === 'voice' && (
        <Suspense fallback={<div className="hv-voice-tile" />}>
          <VoiceRecordComposerTile
            roomId={roomId}
            threadId={threadId}
            replyToEventId={replyTo?.eventId ?? null}
            onClearReply={onClearReply}
            onClose={() => setSpecial(null)}
          />
        </Suspense>
      )}
      <div
        className="hv-composer-box"
        ref={boxRef}
        hidden={special?.kind === 'voice'}
        onKeyDownCapture={(event) => {
          if ((event.ctrlKey || event.metaKey) && event.key === ';') {
            event.preventDefault();
            togglePicker('emoji');
          }
        }}
      >
        <input
          ref={fileInput}
          type="file"
          multiple
          hidden
          data-testid="composer-file-input"
          onChange={(event) => {
            addFiles(Array.from(event.target.files ?? []));
            event.target.value = '';
          }}
        />
        <IconButton label={t('composer.attach')} size="sm" onClick={() => fileInput.current?.click()} data-testid="composer-attach">
          <IconPaperclip size={18} aria-hidden="true" />
        </IconButton>
        <Suspense
          fallback={
            <div className="hv-composer-input hv-composer-input-loading">{t('composer.typeMessage', { name })}</div>
          }
        >
          <ComposerEditor
            handle={editorRef}
            label={threadId ? t('timeline.replyInThread') : t('composer.messageInput', { name })}
            placeholder={threadId ? t('composer.threadPlaceholder') : t('composer.typeMessage', { name })}
            commandsAllowed
            members={editorMembers}
            offerRoomMentions={!!room?.roomMentions}
            emojiUseCounts={emojiUseCounts}
            onEmojiUsed={onEmojiUsed}
            onChange={onChange}
            onSubmit={() => void send()}
            onEscape={() => {
              if (!replyToEventId) return false;
              onClearReply();
              return true;
            }}
            onArrowUp={editLatestOwn}
            onBlur={typing.stop}
            testId={threadId ? 'thread-composer-input' : 'composer-input'}
          />
        </Suspense>
        <IconButton label={t('composer.emoji')} size="sm" aria-pressed={picker === 'emoji'} onClick={() => togglePicker('emoji')}>
          <IconMoodSmile size={18} aria-hidden="true" />
        </IconButton>
        <IconButton label={t('composer.stickers')} size="sm" aria-pressed={picker === 'stickers'} onClick={() => togglePicker('stickers')}>
          <IconSticker size={18} aria-hidden="true" />
        </IconButton>
        <IconButton label={t('composer.gif')} size="sm" aria-pressed={picker === 'gif'} onClick={() => togglePicker('gif')}>
          <IconGif size={18} aria-hidden="true" />
        </IconButton>
        <IconButton
          label={t('composer.moreOptions')}
          size="sm"
          data-testid="composer-more"
          onClick={(event) =>
            menu.open(
              [
                { label: t('composer.poll.create'), icon: <IconChartBar size={16} />, onClick: () => setSpecial({ kind: 'poll', editing: null }) },
                { label: t('composer.location.share'), icon: <IconMapPin size={16} />, onClick: () => setSpecial({ kind: 'location' }) },
                { label: t('composer.voice.record'), icon: <IconMicrophone size={16} />, onClick: () => setSpecial({ kind: 'voice' }) },
              ],
              anchorOf(event.currentTarget),
              'top-end',
            )
          }
        >
          <IconDots size={18} aria-hidden="true" />
        </IconButton>
        <IconButton
          label={t('composer.send')}
          size="sm"
          disabled={(empty && tray.attachments.length === 0) || oversized}
          onClick={() => void send()}
          data-testid="composer-send"
        >
          <IconSend size={18} aria-hidden="true" />
        </IconButton>
      </div>
      {picker && boxRef.current && (
        <ComposerMediaPicker
          key={picker}
          anchor={boxRef.current}
          tab={picker}
          send={{
            client,
            roomId,
            threadId,
            ownUserId,
            encrypted: room?.isEncrypted === true,
            replyTo: replyTo ? { eventId: replyTo.eventId, sender: replyTo.sender } : null,
            onClearReply,
          }}
          stickerWidget={stickerWidget}
          onPickEmoji={insertPicked}
          onSendingGif={setSendingGif}
          onClose={() => setPicker(null)}
        />
      )}
      <SpecialSenders
        open={special}
        roomId={roomId}
        threadId={threadId}
        replyTo={replyTo}
        entries={entries}
        onClearReply={onClearReply}
        onClose={() => setSpecial(null)}
      />
    </div>
  );
});
