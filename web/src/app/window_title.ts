import { useEffect } from 'react';

export const PRODUCT_NAME = 'Halvorsine';

/** The window title while the client layout shows: the product name, or "Halvorsine | " and
 * the open room or space; the plain product name again when the layout goes. */
export function useWindowTitle(openName: string | null = null): void {
  useEffect(() => {
    document.title = openName ? `${PRODUCT_NAME} | ${openName}` : PRODUCT_NAME;
  }, [openName]);
  useEffect(
    () => () => {
      document.title = PRODUCT_NAME;
    },
    [],
  );
}
