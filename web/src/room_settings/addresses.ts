/** A room's addresses: the main one (the canonical alias) and its alternatives, and how adding,
 * promoting and removing one changes them. */

/** What a new address must look like: "#", a local part, ":" and a server name, which may
 * carry a port as Matrix server names do. */
export const ADDRESS_PATTERN = /^#[A-Za-z0-9.\-_/=]+:[A-Za-z0-9.\-_]+(:[0-9]{1,5})?$/;

export interface Addresses {
  main: string | null;
  alternatives: string[];
}

/** The alternatives without the main address and without repeats, in order. */
export function shownAlternatives({ main, alternatives }: Addresses): string[] {
  return [...new Set(alternatives)].filter((alias) => alias !== main);
}

/** After adding `alias`: appended to the alternatives unless it is there already. */
export function withAdded(addresses: Addresses, alias: string): Addresses {
  if (addresses.alternatives.includes(alias)) return addresses;
  return { main: addresses.main, alternatives: [...addresses.alternatives, alias] };
}

/** After making `alias` the main address: the old main one (when another) leads the
 * alternatives, then the others, without repeats. */
export function withMain(addresses: Addresses, alias: string): Addresses {
  const before = addresses.main && addresses.main !== alias ? [addresses.main] : [];
  const alternatives = [...new Set([...before, ...addresses.alternatives])].filter((other) => other !== alias);
  return { main: alias, alternatives };
}

/** After removing `alias`: gone from both places (the main address cleared when it was the
 * one removed). */
export function withRemoved(addresses: Addresses, alias: string): Addresses {
  return {
    main: addresses.main === alias ? null : addresses.main,
    alternatives: addresses.alternatives.filter((other) => other !== alias),
  };
}
