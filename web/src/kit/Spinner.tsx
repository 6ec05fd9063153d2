import { IconLoader2 } from './icons';
import { classNames } from './class_names';

/** A turning indicator for work in progress. */
export function Spinner({ size = 16, className }: { size?: number; className?: string }) {
  return <IconLoader2 size={size} className={classNames('hv-spinner', className)} aria-hidden="true" />;
}
