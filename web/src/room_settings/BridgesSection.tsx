/** The bridges section of the general page: each network and channel the room is linked to,
 * the bot that carries the messages, and who set the bridge up. Hidden when there are none. */
import { useTranslation } from 'react-i18next';

import { Avatar } from '../kit/Avatar';
import type { Bridge } from './bridges';

export function BridgesSection({ bridges }: { bridges: readonly Bridge[] }) {
  const { t } = useTranslation();
  if (bridges.length === 0) return null;
  return (
    <section className="hv-rs-section" data-testid="room-bridges">
      <h3 className="hv-rs-heading">{t('room.settings.bridges.title')}</h3>
      <ul className="hv-rs-list">
        {bridges.map((bridge) => {
          const protocol = bridge.protocol.displayName ?? bridge.protocol.id;
          const channel = bridge.channel.displayName ?? bridge.channel.id;
          return (
            <li key={bridge.stateKey} className="hv-rs-list-row hv-rs-bridge">
              <span className="hv-rs-member-avatar">
                <Avatar name={protocol} mxcUrl={bridge.protocol.avatarUrl} size="fill" />
              </span>
              <span className="hv-rs-choice-text">
                <span className="hv-rs-member-name">{protocol}</span>
                <span className="hv-rs-bridge-place">
                  {bridge.network && (
                    <>
                      <span>{bridge.network.displayName ?? bridge.network.id}</span>
                      <span aria-hidden="true"> › </span>
                    </>
                  )}
                  {bridge.channel.externalUrl ? (
                    <a href={bridge.channel.externalUrl} target="_blank" rel="noreferrer noopener">
                      {channel}
                    </a>
                  ) : (
                    <span>{channel}</span>
                  )}
                </span>
                <span className="hv-rs-note">
                  {t('room.settings.bridges.bot', { bot: bridge.bot })}
                  {bridge.creator ? ` · ${t('room.settings.bridges.createdBy', { user: bridge.creator })}` : ''}
                </span>
              </span>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
