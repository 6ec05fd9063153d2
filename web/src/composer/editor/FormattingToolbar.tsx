/** The toolbar shown over a selection: marks, quote and link. */
import { useTranslation } from 'react-i18next';
import { useSlate } from 'slate-react';

import { usePrompt } from '../../feedback';
import { IconBold, IconCode, IconItalic, IconLink, IconQuote, IconStrikethrough, type Icon } from '../../kit/icons';
import { IconButton } from '../../kit/IconButton';
import type { Marks } from '../document';
import { currentLinkUrl, isMarkActive, toggleMark, toggleQuote, wrapLink } from './editor_ops';

const MARK_BUTTONS = [
  { mark: 'bold', label: 'composer.format.bold', icon: IconBold },
  { mark: 'italic', label: 'composer.format.italic', icon: IconItalic },
  { mark: 'strikethrough', label: 'composer.format.strikethrough', icon: IconStrikethrough },
  { mark: 'code', label: 'composer.format.code', icon: IconCode },
] as const satisfies readonly { mark: keyof Marks; label: string; icon: Icon }[];

export function FormattingToolbar() {
  const { t } = useTranslation();
  const editor = useSlate();
  const prompt = usePrompt();
  const insertLink = async () => {
    const selection = editor.selection;
    const url = await prompt({
      title: t('composer.format.link'),
      message: t('composer.format.enterUrl'),
      defaultValue: currentLinkUrl(editor) ?? 'https://',
    });
    if (!url || !url.trim()) return;
    if (selection) editor.select(selection);
    wrapLink(editor, url.trim());
  };
  return (
    <div className="hv-format-toolbar" role="toolbar" aria-label={t('composer.format.title')}>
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
        label={t('composer.format.quote')}
        size="sm"
        onMouseDown={(event) => {
          event.preventDefault();
          toggleQuote(editor);
        }}
      >
        <IconQuote size={16} aria-hidden="true" />
      </IconButton>
      <IconButton
        label={t('composer.format.link')}
        size="sm"
        onMouseDown={(event) => {
          event.preventDefault();
          void insertLink();
        }}
      >
        <IconLink size={16} aria-hidden="true" />
      </IconButton>
    </div>
  );
}
