import { Fragment, type ReactNode } from 'react';

import { canShowKeyCaptions } from './pointer';

/** The keys of a shortcut, given as a list or as one text such as "Ctrl + K". */
export function splitKeys(keys: readonly string[] | string): string[] {
  return typeof keys === 'string' ? keys.split(' + ').filter(Boolean) : [...keys];
}

export interface KeyCaptionProps {
  keys: readonly string[] | string;
  label?: ReactNode;
}

/** A label with its shortcut's keys; on devices without hover or a fine pointer only the label. */
export function KeyCaption({ keys, label }: KeyCaptionProps) {
  const showKeys = canShowKeyCaptions();
  return (
    <span className="hv-key-caption">
      {label != null && <span className="hv-key-caption-label">{label}</span>}
      {showKeys &&
        splitKeys(keys).map((key, i) => (
          <Fragment key={i}>
            <kbd className="hv-kbd">{key}</kbd>
          </Fragment>
        ))}
    </span>
  );
}
