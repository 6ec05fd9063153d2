import { useEffect, useState } from 'react';

import { loadingMessages } from '../i18n/i18n';
import { classNames } from '../kit/class_names';
import { ProductMark } from '../kit/ProductMark';

const MESSAGE_INTERVAL_MS = 2_500;

/** The full-window loading view: the animated logo and one loading text at a time. */
export function LoadingView({ overlay, fading }: { overlay?: boolean; fading?: boolean }) {
  const messages = loadingMessages();
  const [index, setIndex] = useState(() => Math.floor(Math.random() * messages.length));
  useEffect(() => {
    const timer = setInterval(() => setIndex((i) => (i + 1) % messages.length), MESSAGE_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [messages.length]);
  return (
    <div
      className={classNames(
        'hv-loading-view',
        overlay && 'hv-loading-view-overlay',
        fading && 'hv-loading-view-fading',
      )}
      role="status"
      aria-live="polite"
    >
      <div className="hv-loading-logo">
        <ProductMark size={80} />
      </div>
      <p className="hv-loading-message">{messages[index % messages.length]}</p>
    </div>
  );
}
