/** The members page of the settings: the member count, the joined members by role (searched,
 * filtered by role and ordered by name), the people asking to be let in, and the people
 * banned from the room. */
import { useState } from 'react';
import { useTranslation } from 'react-i18next';

import type { Member, MemberEntry } from '../hooks/core_queries';
import { Avatar } from '../kit/Avatar';
import { Button } from '../kit/Button';
import { Input } from '../kit/Input';
import { Select } from '../kit/Select';
import { useGlobalValue } from '../settings/local_value';
import { roleLabel } from './power_matrix';

export interface MembersActions {
  accept(userId: string): Promise<void>;
  reject(userId: string): Promise<void>;
  unban(member: MemberEntry): Promise<void>;
}

export interface MembersTabProps {
  memberCount: number;
  /** The joined (and invited) members. */
  joined: Member[];
  /** A member's level in the room; a creator's is unlimited. */
  levelOf: (userId: string) => number;
  /** None when the user may not see them. */
  knocking: MemberEntry[] | null;
  banned: MemberEntry[] | null;
  mayAnswerKnocks: boolean;
  mayUnban: (userId: string) => boolean;
  actions: MembersActions;
}

const FIRST = 10;

type Group = 'admins' | 'moderators' | 'members';

const GROUP_TITLES = {
  admins: 'room.settings.members.admin',
  moderators: 'room.settings.members.moderator',
  members: 'room.settings.members.member',
} as const satisfies Record<Group, string>;

/** Admins from level 100, moderators from 50, everyone else a member. */
export function groupOf(level: number): Group {
  if (level >= 100) return 'admins';
  if (level >= 50) return 'moderators';
  return 'members';
}

export type MemberOrder = 'asc' | 'desc';

/** The joined members matching the search (name or id, any case), by name in the order asked. */
export function matchingMembers(members: readonly Member[], search: string, order: MemberOrder = 'asc'): Member[] {
  const wanted = search.trim().toLowerCase();
  const direction = order === 'desc' ? -1 : 1;
  return members
    .filter((member) => !member.isInvite)
    .filter((member) => !wanted || (member.displayName ?? '').toLowerCase().includes(wanted) || member.userId.toLowerCase().includes(wanted))
    .sort((a, b) => direction * (a.displayName || a.userId).localeCompare(b.displayName || b.userId));
}

/** The roles the members hold, founders first and then from the highest level down. */
export function rolesPresent(members: readonly Member[], levelOf: (userId: string) => number): number[] {
  const levels = new Set(members.filter((member) => !member.isInvite).map((member) => levelOf(member.userId)));
  return [...levels].sort((a, b) => b - a);
}

/** Where the members list keeps its order (shared with the room's members panel). */
const PANEL_KEY = 'hv_members_panel';
const ALL_ROLES = 'all';

export function MembersTab({ memberCount, joined, levelOf, knocking, banned, mayAnswerKnocks, mayUnban, actions }: MembersTabProps) {
  const { t } = useTranslation();
  const [search, setSearch] = useState('');
  const [role, setRole] = useState(ALL_ROLES);
  const [panel, setPanel] = useGlobalValue<{ sort?: unknown }>(PANEL_KEY, {});
  const order: MemberOrder = panel?.sort === 'desc' ? 'desc' : 'asc';
  const roles = rolesPresent(joined, levelOf);
  // A role nobody holds any more shows everyone again.
  const activeRole = roles.some((level) => String(level) === role) ? role : ALL_ROLES;
  const shown = matchingMembers(joined, search, order).filter(
    (member) => activeRole === ALL_ROLES || String(levelOf(member.userId)) === activeRole,
  );
  const groups: Group[] = ['admins', 'moderators', 'members'];
  return (
    <div className="hv-rs-page">
      <h3 className="hv-rs-heading">{t('room.settings.membersCount', { count: memberCount })}</h3>
      <div className="hv-rs-member-tools">
        <Input
          id="hv-rs-member-search"
          type="search"
          aria-label={t('room.settings.members.searchMembersPlaceholder')}
          placeholder={t('room.settings.members.searchMembersPlaceholder')}
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
        <Select
          label={t('room.members.role')}
          value={activeRole}
          options={[
            { value: ALL_ROLES, label: t('room.members.allRoles') },
            ...roles.map((level) => ({ value: String(level), label: roleLabel(level, t) })),
          ]}
          onChange={setRole}
        />
        <Select<MemberOrder>
          label={t('room.members.sortTitle')}
          value={order}
          options={[
            { value: 'asc', label: t('room.members.sortAZ') },
            { value: 'desc', label: t('room.members.sortZA') },
          ]}
          onChange={(sort) => setPanel({ ...(panel && typeof panel === 'object' ? panel : {}), sort })}
        />
      </div>
      {search.trim() ? (
        shown.length === 0 ? (
          <p className="hv-rs-note">{t('room.settings.members.noMembersFound')}</p>
        ) : (
          <MemberSection title={t('room.settings.members.found')} empty="" members={shown} actions={() => null} />
        )
      ) : (
        groups.map((group) => {
          const members = shown.filter((member) => groupOf(levelOf(member.userId)) === group);
          return members.length === 0 ? null : (
            <MemberSection key={group} title={t(GROUP_TITLES[group])} empty="" members={members} actions={() => null} />
          );
        })
      )}
      {knocking && (
        <MemberSection
          title={t('room.members.pending')}
          empty={t('room.members.noPendingRequests')}
          members={knocking}
          actions={(member, busy, run) => (
            <>
              <Button size="sm" disabled={!mayAnswerKnocks || busy} onClick={() => run(() => actions.accept(member.userId))}>
                {t('room.members.approve')}
              </Button>
              <Button
                size="sm"
                variant="secondary"
                disabled={!mayAnswerKnocks || busy}
                onClick={() => run(() => actions.reject(member.userId))}
              >
                {t('room.members.reject')}
              </Button>
            </>
          )}
        />
      )}
      {banned && (
        <MemberSection
          title={t('room.members.banned')}
          empty={t('room.members.noBannedMembers')}
          members={banned}
          actions={(member, busy, run) => (
            <Button
              size="sm"
              variant="secondary"
              disabled={!mayUnban(member.userId) || busy}
              onClick={() => run(() => actions.unban(member))}
            >
              {t('room.members.unban')}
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
  members: (MemberEntry | Member)[];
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
                  <Avatar userId={member.userId} name={name} mxcUrl={member.avatarUrl ?? undefined} size="fill" />
                </span>
                <span className="hv-rs-choice-text">
                  <span className="hv-rs-member-name">{name}</span>
                  <span className="hv-rs-note">
                    {member.userId}
                    {reason ? ` · ${t('room.members.reason', { reason })}` : ''}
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
          {all ? t('room.settings.members.showLess') : t('room.settings.members.showMore', { count: members.length - FIRST })}
        </Button>
      )}
    </section>
  );
}
