// Compares initial-sync filters on the seeded account: the server's time to its answer and the
// answer's size, for the filter the client sends on a store's first sync and for alternatives
// (other timeline limits, members not loaded lazily, no thread counts), taken in turns over
// ROUNDS rounds (default 3) so that each sees the same server. Each request carries a filter
// text of its own (an account-data type that matches nothing), so that none is answered from
// the server's cache of recent syncs. Prints min/median/max per filter; asserts nothing.
// Usage: BENCH_SERVER_DIR=/work/bench-server node sync_filters.mjs (under the server's lock).
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const serverDir = process.env.BENCH_SERVER_DIR;
if (!serverDir) throw new Error('BENCH_SERVER_DIR names no seeded homeserver');
const { base_url: baseUrl } = JSON.parse(fs.readFileSync(path.join(serverDir, 'homeserver.json'), 'utf8'));
const { access_token: token } = JSON.parse(fs.readFileSync(path.join(serverDir, 'user.json'), 'utf8'));
const rounds = Number(process.env.ROUNDS ?? 3);

/** The client's first-sync filter with the given changes to its timeline and ephemeral parts;
 * keep it in step with the client's own (sdk/sync/sync_filter.cpp). */
function filter({ limit = 10, lazy = true, ephemeral = ['m.receipt'], threads = true } = {}) {
  const timeline = { limit, lazy_load_members: lazy };
  if (threads) timeline.unread_thread_notifications = true;
  return {
    room: { state: { lazy_load_members: lazy }, timeline, ephemeral: { types: ephemeral } },
    presence: { not_types: ['*'] },
  };
}

const variants = {
  'current (10 events, lazy members, receipts)': filter(),
  '20 events': filter({ limit: 20 }),
  '5 events': filter({ limit: 5 }),
  'members not lazy': filter({ lazy: false }),
  'no thread counts': filter({ threads: false }),
};

function sync(definition, nonce) {
  const unique = { ...definition, account_data: { not_types: [`org.halvorsine.bench.${nonce}`] } };
  const url = new URL('/_matrix/client/v3/sync', baseUrl);
  url.searchParams.set('filter', JSON.stringify(unique));
  url.searchParams.set('timeout', '0');
  url.searchParams.set('use_state_after', 'true');
  return new Promise((resolve, reject) => {
    const startedAt = performance.now();
    const request = http.get(url, { headers: { Authorization: `Bearer ${token}` } }, (answer) => {
      const serverMs = performance.now() - startedAt;
      let bytes = 0;
      answer.on('data', (chunk) => (bytes += chunk.length));
      answer.on('end', () => resolve({ status: answer.statusCode, serverMs, totalMs: performance.now() - startedAt, bytes }));
      answer.on('error', reject);
    });
    request.setTimeout(900_000, () => request.destroy(new Error('the sync took over 15 minutes')));
    request.on('error', reject);
  });
}

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return { min: sorted[0], median: sorted[Math.floor(sorted.length / 2)], max: sorted[sorted.length - 1] };
};
const range = (values, format) => {
  const { min, median, max } = stats(values);
  return `median ${format(median)} (${format(min)}–${format(max)})`;
};

const results = Object.fromEntries(Object.keys(variants).map((name) => [name, []]));
const run = Date.now().toString(36);
for (let round = 0; round < rounds; round++) {
  // Each round takes the filters in another order.
  const names = Object.keys(variants);
  const order = names.map((_, i) => names[(i + round) % names.length]);
  for (const name of order) {
    const result = await sync(variants[name], `${run}.${round}.${names.indexOf(name)}`);
    results[name].push(result);
    console.log(`round ${round + 1}, ${name}: HTTP ${result.status}, server ${(result.serverMs / 1000).toFixed(1)} s, ${(result.bytes / 1e6).toFixed(2)} MB`);
  }
}
console.log(`\ninitial sync per filter (${rounds} rounds):`);
for (const [name, list] of Object.entries(results)) {
  console.log(
    `  ${name}: server ${range(list.map((r) => r.serverMs / 1000), (v) => `${v.toFixed(1)} s`)}, ` +
      `size ${range(list.map((r) => r.bytes / 1e6), (v) => `${v.toFixed(2)} MB`)}`,
  );
}
