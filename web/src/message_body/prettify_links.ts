/** Links shown as clean domain names: the short domain in front, the full text kept beside it
 * (the style sheet shows one or the other). */
import { parsePermalinkUrl } from '../links/permalink';

/** The short domain of a web address: the host without "www.", cut to its last two labels, or
 * to three when the top label is a country code (at most two letters) under a second level
 * ("news.bbc.co.uk" shows "bbc.co.uk"). A three-label host such as "example.co.uk" stays whole,
 * so the name shown is never the bare "co.uk". Null when the address has no host. */
export function shortDomain(address: string): string | null {
  let host: string;
  try {
    host = new URL(address).hostname;
  } catch {
    return null;
  }
  if (!host) return null;
  host = host.replace(/^www\./i, '');
  const labels = host.split('.');
  const countryCode = labels[labels.length - 1].length <= 2;
  const secondLevel = labels.length === 3 && labels[1].length <= 3;
  const keep = countryCode && (labels.length > 3 || secondLevel) ? 3 : 2;
  return labels.slice(-keep).join('.');
}

/** Gives every link but a user permalink whose text is not already its short domain the short
 * domain as its shown text, keeping the full text in a second span. */
export function prettifyLinks(root: ParentNode): void {
  for (const anchor of [...root.querySelectorAll('a')]) {
    const href = anchor.getAttribute('href') ?? '';
    if (parsePermalinkUrl(href)?.kind === 'user') continue;
    const domain = shortDomain(href);
    const text = anchor.textContent ?? '';
    if (domain === null || text === domain) continue;
    const pretty = document.createElement('span');
    pretty.className = 'pretty-text';
    pretty.textContent = domain;
    const full = document.createElement('span');
    full.className = 'full-text';
    full.append(...anchor.childNodes);
    anchor.replaceChildren(pretty, full);
    anchor.classList.add('prettified-link');
    // The whole address stays one hover away.
    if (!anchor.title) anchor.title = href;
  }
}
