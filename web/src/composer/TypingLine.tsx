/** Who is typing in the room, above the composer. Keeps its height when nobody types. */
import { useTranslation } from 'react-i18next';

import type { TypingUser } from '../hooks/live_values';

export function TypingLine({ users }: { users: readonly TypingUser[] }) {
  const { t } = useTranslation();
  const names = users.map((user) => user.displayName || user.userId);
  let text = '';
  if (names.length === 1) text = t('composer.typing.one', { name: names[0] });
  else if (names.length === 2) text = t('composer.typing.two', { first: names[0], second: names[1] });
  else if (names.length > 2) text = t('composer.typing.many', { count: names.length });
  return (
    <div className="hv-composer-typing" aria-live="polite">
      {text}
    </div>
  );
}
