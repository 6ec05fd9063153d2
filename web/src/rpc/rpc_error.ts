/** A failure of a core call as the page sees it: the core's error code (`code`), its message
 * and, for a Matrix error, the server's `errcode`. Views choose their texts by `code`. */
export class RpcError extends Error {
  code?: string;
  errcode?: string;
  [field: string]: unknown;

  constructor(message: string, fields: Record<string, unknown> = {}) {
    super(message);
    this.name = 'RpcError';
    for (const [key, value] of Object.entries(fields)) {
      if (key !== 'message') this[key] = value;
    }
  }
}

function isPlainRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function fromRecord(record: Record<string, unknown>): RpcError {
  const message = typeof record.message === 'string' ? record.message : 'unknown error';
  return new RpcError(message, record);
}

/** Turns the rejection of a core call into an error object. An error object stands as it is;
 * a string is read as the JSON of the core's error, and one that is not JSON is the message;
 * any other object gives its fields. */
export function toRpcError(reason: unknown): Error {
  if (reason instanceof Error) return reason;
  if (typeof reason === 'string') {
    let parsed: unknown;
    try {
      parsed = JSON.parse(reason);
    } catch {
      return new RpcError(reason);
    }
    if (isPlainRecord(parsed)) return fromRecord(parsed);
    return new RpcError(typeof parsed === 'string' ? parsed : reason);
  }
  if (isPlainRecord(reason)) return fromRecord(reason);
  return new RpcError('unknown error');
}
