/** Who is typing in the room, above the composer. Keeps its height when nobody types. */
import { useTranslation } from 'react-i18next';

import type { TypingUser } from '../hooks/live_values';

export function TypingLine({ users }: { users: readonly TypingUser[] }) {
  const { t } = useTranslation();
  const names = users.map((user) => user.displayName || user.userId);
  const text = names.length > 0 ? t('room.header.typing', { count: names.length, names: names.join(', ') }) : '';
  return (
    <div className="hv-composer-typing" aria-live="polite">
      {text}
    </div>
  );
}
