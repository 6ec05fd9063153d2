// The shell's requests by endpoint, read from the homeserver's own request log: the endpoint is
// the path with its identifiers (rooms, events, users, transaction ids, media) replaced by
// placeholders, so that requests can be counted by endpoint over any stretch of a run.
import fs from 'node:fs';

const SIGILS = { '!': '{room}', $: '{event}', '@': '{user}', '#': '{alias}' };

/** The endpoint of a request path: "/_matrix/client/v3/rooms/{room}/read_markers". */
export function endpointOf(pathname) {
  const segments = pathname.split('/').map((segment) => {
    try {
      return decodeURIComponent(segment);
    } catch {
      return segment;
    }
  });
  const named = segments.map((segment) => SIGILS[segment[0]] ?? segment);
  for (let i = 0; i < named.length; i++) {
    // The free-form last parts: a send's transaction id, a state key, a media address.
    if ((named[i] === 'send' || named[i] === 'redact') && i + 2 < named.length) named[i + 2] = '{txn}';
    if (named[i] === 'state' && i + 2 < named.length) named[i + 2] = '{key}';
    if ((named[i] === 'download' || named[i] === 'thumbnail') && i + 2 < named.length) {
      named[i + 1] = '{server}';
      named[i + 2] = '{media}';
    }
    if (named[i] === 'sendToDevice' && i + 2 < named.length) named[i + 2] = '{txn}';
  }
  return named.join('/');
}

/** The requests the shell made, from the homeserver's request log: each line the homeserver
 * wrote for a request whose user agent is the shell's, as { at, method, endpoint } (at: when the
 * request was answered, in ms since the epoch; the log is in the machine's local time). */
export function shellRequests(logPath) {
  const requests = [];
  const line = /^(\d{4}-\d\d-\d\d) (\d\d:\d\d:\d\d),(\d{3}) .*Processed request: .*"([A-Z]+) ([^ ?"]+)[^"]*" "Halvorsine[^"]*"/;
  for (const text of fs.readFileSync(logPath, 'utf8').split('\n')) {
    const match = line.exec(text);
    if (!match) continue;
    const [, day, time, ms, method, pathname] = match;
    requests.push({ at: new Date(`${day}T${time}.${ms}`).getTime(), method, endpoint: endpointOf(pathname) });
  }
  return requests;
}

/** The requests answered within [from, to), counted by "METHOD endpoint", most first. */
export function countByEndpoint(requests, from, to) {
  const counts = new Map();
  for (const { at, method, endpoint } of requests) {
    if (at < from || at >= to) continue;
    const key = `${method} ${endpoint}`;
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  return [...counts].sort((a, b) => b[1] - a[1]);
}
