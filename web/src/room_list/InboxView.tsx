/** The inbox's look: two tabs, the invites with their buttons and the mentions by time. */
import { useState } from 'react';
import { useTranslation } from 'react-i18next';

import { Avatar } from '../kit/Avatar';
import { Button } from '../kit/Button';
import { classNames } from '../kit/class_names';
import { relativeTime } from '../kit/format';
import { IconChecks } from '../kit/icons';
import { IconButton } from '../kit/IconButton';
import { roomName } from '../state/room_records';
import { countText, type InviteEntry, type MentionEntry } from './inbox_entries';

export interface InboxModel {
  invites: InviteEntry[];
  mentions: MentionEntry[];
  /** Rooms with a mention. */
  mentionCount: number;
  /** Rooms whose invite is being answered. */
  busy: ReadonlySet<string>;
  accept(entry: InviteEntry): void;
  decline(entry: InviteEntry): void;
  openMention(entry: MentionEntry): void;
  markRead(roomId: string): void;
  markAllRead(): void;
  now?: number;
}

type Tab = 'invites' | 'mentions';

export function InboxView({ model }: { model: InboxModel }) {
  const { t, i18n } = useTranslation();
  // Until the user picks a tab, the one with entries shows, invites first.
  const [chosen, setTab] = useState<Tab | null>(null);
  const tab = chosen ?? (model.invites.length === 0 && model.mentions.length > 0 ? 'mentions' : 'invites');
  const now = model.now ?? Date.now();
  const tabButton = (name: Tab, label: string, count: number) => (
    <button
      type="button"
      role="tab"
      aria-selected={tab === name}
      className={classNames('hv-inbox-tab', tab === name && 'hv-inbox-tab-active')}
      onClick={() => setTab(name)}
    >
      {label}
      {count > 0 && <span className="hv-inbox-count">{countText(count)}</span>}
    </button>
  );

  return (
    <section className="hv-inbox" aria-label={t('inbox.title')}>
      <header className="hv-inbox-header">
        <h2 className="hv-inbox-title">{t('inbox.title')}</h2>
        {tab === 'mentions' && model.mentions.length > 0 && (
          <Button variant="ghost" onClick={model.markAllRead}>
            <IconChecks size={16} aria-hidden="true" />
            <span>{t('common.markAllRead')}</span>
          </Button>
        )}
      </header>
      <div className="hv-inbox-tabs" role="tablist">
        {tabButton('invites', t('inbox.tabInvites'), model.invites.length)}
        {tabButton('mentions', t('inbox.tabMentions'), model.mentions.length)}
      </div>
      <div className="hv-inbox-list" role="tabpanel">
        {tab === 'invites' &&
          (model.invites.length === 0 ? (
            <p className="hv-inbox-empty">{t('inbox.emptyInvites')}</p>
          ) : (
            model.invites.map((entry) => {
              const busy = model.busy.has(entry.room.id);
              const name = roomName(entry.room);
              return (
                <article key={entry.room.id} className="hv-inbox-entry" data-room-id={entry.room.id}>
                  <Avatar name={name} mxcUrl={entry.room.avatarUrl} size="sm" />
                  <div className="hv-inbox-entry-text">
                    <span className="hv-inbox-entry-name">{entry.kind === 'dm' ? `@${name}` : name}</span>
                    <span className="hv-inbox-entry-detail">
                      {t('inbox.invitedBy', { name: entry.inviterName ?? t('invite.unknownInviter') })}
                      {entry.timestamp > 0 && ` · ${relativeTime(entry.timestamp, t, i18n.language, now)}`}
                    </span>
                  </div>
                  <div className="hv-inbox-entry-actions">
                    <Button variant="secondary" disabled={busy} onClick={() => model.decline(entry)}>
                      {t('invite.decline')}
                    </Button>
                    <Button variant="primary" disabled={busy} onClick={() => model.accept(entry)}>
                      {t('invite.accept')}
                    </Button>
                  </div>
                </article>
              );
            })
          ))}
        {tab === 'mentions' &&
          (model.mentions.length === 0 ? (
            <p className="hv-inbox-empty">{t('inbox.emptyMentions')}</p>
          ) : (
            model.mentions.map((entry) => {
              const name = roomName(entry.room);
              return (
                <article key={`${entry.room.id}|${entry.mention.eventId}`} className="hv-inbox-entry" data-room-id={entry.room.id}>
                  <button type="button" className="hv-plain-button hv-inbox-entry-open" onClick={() => model.openMention(entry)}>
                    <Avatar name={name} mxcUrl={entry.room.avatarUrl} size="sm" />
                    <span className="hv-inbox-entry-text">
                      <span className="hv-inbox-entry-name">{name}</span>
                      <span className="hv-inbox-entry-detail">
                        {t('inbox.mentionedYou', { name: entry.mention.senderName || entry.mention.sender })}
                        {entry.mention.timestamp > 0 && ` · ${relativeTime(entry.mention.timestamp, t, i18n.language, now)}`}
                      </span>
                    </span>
                  </button>
                  <IconButton label={t('common.markRead')} size="sm" onClick={() => model.markRead(entry.room.id)}>
                    <IconChecks size={16} aria-hidden="true" />
                  </IconButton>
                </article>
              );
            })
          ))}
      </div>
    </section>
  );
}
