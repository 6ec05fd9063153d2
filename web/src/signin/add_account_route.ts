/** Navigation state of the page's own way to add an account (`/welcome?add=1`): the person chose
 * to. The same address from outside (a deep link, a link) asks first. */
export const ADD_ACCOUNT_CHOSEN = { addAccount: true } as const;
