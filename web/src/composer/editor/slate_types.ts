/** The composer's document shapes as the editor framework's node types. */
import type { BaseEditor } from 'slate';
import type { HistoryEditor } from 'slate-history';
import type { ReactEditor } from 'slate-react';

import type { Block, InlineElement, TextLeaf } from '../document';

declare module 'slate' {
  interface CustomTypes {
    Editor: BaseEditor & ReactEditor & HistoryEditor;
    Element: Block | InlineElement;
    Text: TextLeaf & { url?: boolean };
  }
}
