// A recording proxy on loopback between the shell and the homeserver: passes every request on
// unchanged and notes, for each /sync, when it went out, when the server's answer began (the
// server's time to build it), when it ended and how many bytes its body had on the wire and
// decoded.
import http from 'node:http';
import zlib from 'node:zlib';

/** Starts the proxy in front of `target` (an http://127.0.0.1 address); answers its address,
 * the list of recorded syncs (appended to as they end) and a stop function. */
export async function startSyncProxy(target) {
  const upstream = new URL(target);
  const syncs = [];
  const server = http.createServer((request, response) => {
    const startedAt = performance.now();
    const url = new URL(request.url, target);
    const isSync = url.pathname === '/_matrix/client/v3/sync';
    const forwarded = http.request(
      { host: upstream.hostname, port: upstream.port, method: request.method, path: request.url, headers: { ...request.headers, host: upstream.host } },
      (answer) => {
        const headersAt = performance.now();
        response.writeHead(answer.statusCode, answer.rawHeaders);
        let wire = 0;
        let decoded = 0;
        const encoding = answer.headers['content-encoding'];
        const inflate = isSync && (encoding === 'gzip' || encoding === 'deflate') ? zlib.createUnzip() : null;
        inflate?.on('data', (chunk) => { decoded += chunk.length; });
        inflate?.on('error', () => {});
        answer.on('data', (chunk) => {
          wire += chunk.length;
          inflate?.write(chunk);
        });
        answer.on('end', () => {
          if (!isSync) return;
          const record = () => syncs.push({
            initial: !url.searchParams.has('since'),
            status: answer.statusCode,
            startedAt,
            serverMs: headersAt - startedAt,
            totalMs: performance.now() - startedAt,
            wireBytes: wire,
            bytes: inflate ? decoded : wire,
          });
          if (inflate) inflate.end(record); else record();
        });
        answer.pipe(response);
      },
    );
    forwarded.on('error', (error) => {
      if (!response.headersSent) response.writeHead(502);
      response.end(String(error));
    });
    request.pipe(forwarded);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = `http://127.0.0.1:${server.address().port}`;
  const stop = () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); });
  return { address, syncs, stop };
}
