/** A live core object as it travels in a result or an event. */
export interface ObjectForm {
  $handle: number;
  $class: string;
  props?: Record<string, unknown>;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** An object with both `$handle` and `$class`. */
export function isObjectForm(value: unknown): value is ObjectForm {
  return isRecord(value) && '$handle' in value && '$class' in value;
}

/** An object whose only key is `$bytes`: a reference to an attachment of the frame. */
export function isBytesReference(value: unknown): value is { $bytes: number } {
  if (!isRecord(value)) return false;
  const keys = Object.keys(value);
  return keys.length === 1 && keys[0] === '$bytes';
}

export { isRecord };
