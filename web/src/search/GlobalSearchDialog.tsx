/** The page-wide search dialog. */
export function GlobalSearchDialog(_props: { open: boolean; onClose(): void }) {
  return null;
}
