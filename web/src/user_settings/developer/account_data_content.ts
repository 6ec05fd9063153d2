/** The account-data editor's text: it must be a JSON object before it can be saved. */

export type ContentCheck = { ok: true; content: Record<string, unknown> } | { ok: false; notObject: boolean; message: string };

export function checkAccountDataContent(text: string): ContentCheck {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (error) {
    return { ok: false, notObject: false, message: error instanceof Error ? error.message : String(error) };
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value))
    return { ok: false, notObject: true, message: '' };
  return { ok: true, content: value as Record<string, unknown> };
}

/** The content as the editor shows it: indented by two, an absent event as an empty object. */
export function contentText(content: unknown): string {
  return JSON.stringify(content ?? {}, null, 2);
}
