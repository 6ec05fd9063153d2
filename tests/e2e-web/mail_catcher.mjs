// A tiny SMTP server on the port the run's homeserver mails to, keeping every message, so that a
// journey can read the validation links the homeserver sends. Just enough SMTP for one sender at
// a time; no TLS, no authentication.
import net from 'node:net';

import { homeserver } from './homeserver.mjs';
import { until } from './until.mjs';

/** The text of a mail with its quoted-printable and base64 parts decoded, for searching. */
export function readableMail(message) {
  const unfolded = message.replace(/=\r?\n/g, '').replace(/=([0-9A-F]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));
  const decoded = [...message.matchAll(/\r?\n\r?\n([A-Za-z0-9+/=\r\n]{40,})/g)]
    .map((match) => Buffer.from(match[1].replace(/\s+/g, ''), 'base64').toString('utf8'))
    .join('\n');
  return `${unfolded}\n${decoded}`;
}

export async function startMailCatcher() {
  const messages = [];
  const server = net.createServer((socket) => {
    let buffer = '';
    let inData = false;
    const reply = (line) => socket.write(`${line}\r\n`);
    reply('220 127.0.0.1 mail catcher');
    socket.on('data', (chunk) => {
      buffer += chunk.toString('utf8');
      for (;;) {
        if (inData) {
          const end = buffer.indexOf('\r\n.\r\n');
          if (end < 0) return;
          messages.push(buffer.slice(0, end).replace(/\r\n\.\./g, '\r\n.'));
          buffer = buffer.slice(end + 5);
          inData = false;
          reply('250 kept');
          continue;
        }
        const newline = buffer.indexOf('\r\n');
        if (newline < 0) return;
        const line = buffer.slice(0, newline);
        buffer = buffer.slice(newline + 2);
        const verb = line.slice(0, 4).toUpperCase();
        if (verb === 'EHLO' || verb === 'HELO') reply('250 127.0.0.1');
        else if (verb === 'DATA') {
          inData = true;
          reply('354 go on');
        } else if (verb === 'QUIT') {
          reply('221 bye');
          socket.end();
        } else reply('250 ok');
      }
    });
    socket.on('error', () => {});
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(homeserver().smtp_port, '127.0.0.1', resolve);
  });
  return {
    /** The next message to arrive (after the ones already taken). */
    async next() {
      return until(() => {
        if (messages.length === 0) throw new Error('no mail arrived');
        return messages.shift();
      });
    },
    stop: () => new Promise((resolve) => server.close(resolve)),
  };
}
