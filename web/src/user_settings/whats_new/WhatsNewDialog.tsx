/** The newest release's notes, in the interface language. Closing it in any way marks that
 * version as seen for the account. */
import { useMemo, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { parseMarkdownToDocument } from '../../composer/parse_markdown';
import { serializeHtml } from '../../composer/html_serialiser';
import { openExternal } from '../../desktop/external_link';
import { useOwnUserId } from '../../hooks/use_client';
import { currentLanguage } from '../../i18n/i18n';
import { Button } from '../../kit/Button';
import { Dialog } from '../../kit/Dialog';
import { sanitiseHtml } from '../../message_body/sanitise_html';
import { useAccountValue } from '../../settings/local_value';
import { shell } from '../../shell';
import { MAKER_LINKS } from './maker_links';
import { newestNote, RELEASE_NOTES } from './release_notes';
import './whats_new.css';

export const WHATS_NEW_SEEN_KEY = 'hv_whats_new_seen';

function noteHtml(markdown: string): string {
  return sanitiseHtml(serializeHtml(parseMarkdownToDocument(markdown, [], true), true));
}

/** Links in the notes open in the system browser when they are http or https; others do nothing. */
function onNoteClick(event: MouseEvent<HTMLDivElement>) {
  const anchor = (event.target as HTMLElement).closest('a');
  if (!anchor) return;
  event.preventDefault();
  const address = anchor.getAttribute('href') ?? '';
  if (/^https?:\/\//i.test(address)) void openExternal(shell, address);
}

export function useWhatsNewSeen(): [string | null, (version: string) => void] {
  return useAccountValue<string | null>(WHATS_NEW_SEEN_KEY, null, useOwnUserId());
}

export function WhatsNewDialog({ onClose }: { onClose(): void }) {
  const { t } = useTranslation();
  const language = currentLanguage();
  const note = useMemo(() => newestNote(RELEASE_NOTES, language), [language]);
  const html = useMemo(() => (note ? noteHtml(note.text) : ''), [note]);
  const [, setSeen] = useWhatsNewSeen();
  if (!note) return null;
  const close = () => {
    setSeen(note.version);
    onClose();
  };
  return (
    <Dialog
      open
      onClose={close}
      size="md"
      className="hv-whats-new"
      title={t('whatsNew.titleVersion', { version: note.version })}
      footer={
        <>
          <Button variant="ghost" onClick={() => void openExternal(shell, MAKER_LINKS.releaseNotes)}>
            {t('whatsNew.fullChangelog')}
          </Button>
          <Button onClick={close}>{t('whatsNew.gotIt')}</Button>
        </>
      }
    >
      <div className="hv-whats-new-body" onClick={onNoteClick} dangerouslySetInnerHTML={{ __html: html }} />
    </Dialog>
  );
}
