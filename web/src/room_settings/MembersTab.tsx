/** The members page of the settings: the member count, the people asking to be let in, and
 * the people banned from the room. */
import { useState } from 'react';
import { useTranslation } from 'react-i18next';

import type { MemberEntry } from '../hooks/core_queries';
import { Avatar } from '../kit/Avatar';
import { Button } from '../kit/Button';

export interface MembersActions {
  accept(userId: string): Promise<void>;
  reject(userId: string): Promise<void>;
  unban(member: MemberEntry): Promise<void>;
}

export interface MembersTabProps {
  memberCount: number;
  /** None when the user may not see them. */
  knocking: MemberEntry[] | null;
  banned: MemberEntry[] | null;
  mayAnswerKnocks: boolean;
  mayUnban: (userId: string) => boolean;
  actions: MembersActions;
}

const FIRST = 10;

export function MembersTab({ memberCount, knocking, banned, mayAnswerKnocks, mayUnban, actions }: MembersTabProps) {
  const { t } = useTranslation();
  return (
    <div className="hv-rs-page">
      <h3 className="hv-rs-heading">{t('roomSettings.members.count', { count: memberCount })}</h3>
      {knocking && (
        <MemberSection
          title={t('roomSettings.members.pending')}
          empty={t('roomSettings.members.pendingNone')}
          members={knocking}
          actions={(member, busy, run) => (
            <>
              <Button size="sm" disabled={!mayAnswerKnocks || busy} onClick={() => run(() => actions.accept(member.userId))}>
                {t('roomSettings.members.accept')}
              </Button>
              <Button
                size="sm"
                variant="secondary"
                disabled={!mayAnswerKnocks || busy}
                onClick={() => run(() => actions.reject(member.userId))}
              >
                {t('roomSettings.members.reject')}
              </Button>
            </>
          )}
        />
      )}
      {banned && (
        <MemberSection
          title={t('roomSettings.members.banned')}
          empty={t('roomSettings.members.bannedNone')}
          members={banned}
          actions={(member, busy, run) => (
            <Button
              size="sm"
              variant="secondary"
              disabled={!mayUnban(member.userId) || busy}
              onClick={() => run(() => actions.unban(member))}
            >
              {t('roomSettings.members.unban')}
            </Button>
          )}
        />
      )}
    </div>
  );
}

interface MemberSectionProps {
  title: string;
  empty: string;
  members: MemberEntry[];
  actions: (member: MemberEntry, busy: boolean, run: (work: () => Promise<void>) => void) => React.ReactNode;
}

function MemberSection({ title, empty, members, actions }: MemberSectionProps) {
  const { t } = useTranslation();
  const [all, setAll] = useState(false);
  const [busy, setBusy] = useState<string | null>(null);
  const shown = all ? members : members.slice(0, FIRST);
  const run = (userId: string) => (work: () => Promise<void>) => {
    setBusy(userId);
    work()
      .catch(() => undefined)
      .finally(() => setBusy(null));
  };
  return (
    <section className="hv-rs-section">
      <h4 className="hv-rs-subheading">
        {title} <span className="hv-rs-count">{members.length}</span>
      </h4>
      {members.length === 0 ? (
        <p className="hv-rs-note">{empty}</p>
      ) : (
        <ul className="hv-rs-list">
          {shown.map((member) => {
            const name = member.displayName || member.userId;
            const reason = (member as MemberEntry & { reason?: string | null }).reason;
            return (
              <li key={member.userId} className="hv-rs-list-row hv-rs-member">
                <span className="hv-rs-member-avatar">
                  <Avatar name={name} mxcUrl={member.avatarUrl ?? undefined} size="fill" />
                </span>
                <span className="hv-rs-choice-text">
                  <span className="hv-rs-member-name">{name}</span>
                  <span className="hv-rs-note">
                    {member.userId}
                    {reason ? ` · ${t('roomSettings.members.reason', { reason })}` : ''}
                  </span>
                </span>
                <span className="hv-rs-member-actions">{actions(member, busy === member.userId, run(member.userId))}</span>
              </li>
            );
          })}
        </ul>
      )}
      {members.length > FIRST && (
        <Button variant="ghost" size="sm" onClick={() => setAll(!all)}>
          {all ? t('roomSettings.members.showLess') : t('roomSettings.members.showMore', { count: members.length - FIRST })}
        </Button>
      )}
    </section>
  );
}
