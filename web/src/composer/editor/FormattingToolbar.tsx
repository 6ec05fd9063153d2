/** The toolbar shown over a selection: marks, quote and link. */
import { useTranslation } from 'react-i18next';
import { useRef, useState } from 'react';
import type { BaseRange } from 'slate';
import { ReactEditor, useSlate } from 'slate-react';

import { IconBold, IconCode, IconItalic, IconLink, IconQuote, IconStrikethrough, type Icon } from '../../kit/icons';
import { IconButton } from '../../kit/IconButton';
import type { Marks } from '../document';
import { LinkPopover } from './LinkPopover';
import { currentLinkUrl, isMarkActive, toggleMark, toggleQuote, wrapLink } from './editor_ops';

const MARK_BUTTONS = [
  { mark: 'bold', label: 'composer.formatting.bold', icon: IconBold },
  { mark: 'italic', label: 'composer.formatting.italic', icon: IconItalic },
  { mark: 'strikethrough', label: 'composer.formatting.strikethrough', icon: IconStrikethrough },
  { mark: 'code', label: 'composer.formatting.code', icon: IconCode },
] as const satisfies readonly { mark: keyof Marks; label: string; icon: Icon }[];

export function FormattingToolbar() {
  const { t } = useTranslation();
  const editor = useSlate();
  const [asking, setAsking] = useState<{ selection: BaseRange | null; url: string } | null>(null);
  const linkButton = useRef<HTMLSpanElement>(null);
  const applyLink = (url: string) => {
    if (asking?.selection) editor.select(asking.selection);
    setAsking(null);
    wrapLink(editor, url);
    ReactEditor.focus(editor);
  };
  return (
    <div className="hv-format-toolbar" role="toolbar" aria-label={t('composer.formatting.toolbar')}>
      {MARK_BUTTONS.map(({ mark, label, icon: MarkIcon }) => (
        <IconButton
          key={mark}
          label={t(label)}
          size="sm"
          active={isMarkActive(editor, mark)}
          onMouseDown={(event) => {
            event.preventDefault();
            toggleMark(editor, mark);
          }}
        >
          <MarkIcon size={16} aria-hidden="true" />
        </IconButton>
      ))}
      <IconButton
        label={t('composer.formatting.quote')}
        size="sm"
        onMouseDown={(event) => {
          event.preventDefault();
          toggleQuote(editor);
        }}
      >
        <IconQuote size={16} aria-hidden="true" />
      </IconButton>
      <span ref={linkButton}>
        <IconButton
          label={t('composer.formatting.link')}
          size="sm"
          onMouseDown={(event) => {
            event.preventDefault();
            setAsking({ selection: editor.selection, url: currentLinkUrl(editor) ?? '' });
          }}
        >
          <IconLink size={16} aria-hidden="true" />
        </IconButton>
      </span>
      {asking && (
        <LinkPopover
          anchor={linkButton.current}
          initialUrl={asking.url}
          onApply={applyLink}
          onCancel={() => setAsking(null)}
        />
      )}
    </div>
  );
}
