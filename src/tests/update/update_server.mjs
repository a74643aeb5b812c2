// A loopback update source for tests: one HTTPS and one plain HTTP server on free ports of
// 127.0.0.1, serving what <folder>/routes.json says (re-read on every request, so a test can
// change the answers between requests). The plain server also acts as an HTTP proxy: plain
// requests it answers itself, and every CONNECT tunnel, whatever host it names, leads to the
// HTTPS server, so that a program can be pointed at a made-up host through the proxy variables.
// Every request is appended to <folder>/requests.jsonl. Prints {"https":port,"http":port} once
// listening and ends when its standard input closes.
//
// routes.json: { "/path": { "status": 200, "body": "text" | "file": "name", "location": "url" } },
// or one of these answers that misbehave on purpose:
//   "endless": true             a 200 whose chunked body never ends; when the client hangs up, the
//                               bytes it was sent are logged ({ event: "closed", path, sent })
//   "drip": { "bytes": n, "every": ms }   n bytes, one at a time, `every` ms apart
//   "silent": true              reads the request and never answers
//   "announce": n               a 200 that announces n bytes and then sends "MZ" alone
import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import net from 'node:net';
import path from 'node:path';

const folder = process.argv[2];
const log = (entry) => fs.appendFileSync(path.join(folder, 'requests.jsonl'), JSON.stringify(entry) + '\n');

function answer(scheme) {
  return (request, response) => {
    const url = new URL(request.url, 'http://placeholder');
    log({ scheme, method: request.method, path: url.pathname, accept: request.headers.accept ?? null,
          userAgent: request.headers['user-agent'] ?? null });
    let routes = {};
    try {
      routes = JSON.parse(fs.readFileSync(path.join(folder, 'routes.json'), 'utf8'));
    } catch {
      // no routes yet: everything is 404
    }
    const route = routes[url.pathname];
    if (!route) {
      response.writeHead(404).end('not found');
      return;
    }
    if (route.silent) return;
    if (route.endless) {
      let sent = 0;
      const chunk = Buffer.alloc(65536, 0x20);
      response.writeHead(200, { 'content-type': 'application/json' });
      response.write('{"version":"0.4.0","notes":"');
      const more = () => {
        while (!response.destroyed && response.write(chunk)) sent += chunk.length;
      };
      response.on('drain', () => {
        sent += chunk.length;
        more();
      });
      request.socket.on('close', () => log({ scheme, event: 'closed', path: url.pathname, sent }));
      more();
      return;
    }
    if (route.drip) {
      response.writeHead(200, { 'content-length': String(route.drip.bytes) });
      let left = route.drip.bytes;
      const timer = setInterval(() => {
        if (left-- <= 0 || response.destroyed) {
          clearInterval(timer);
          response.end();
          return;
        }
        response.write('M');
      }, route.drip.every);
      return;
    }
    if (route.announce) {
      response.writeHead(200, { 'content-length': String(route.announce) });
      response.write('MZ');
      return;
    }
    const headers = route.location ? { location: route.location } : {};
    const body = route.file ? fs.readFileSync(path.join(folder, route.file)) : Buffer.from(route.body ?? '');
    response.writeHead(route.status ?? 200, headers);
    response.end(route.status === 204 ? undefined : body);
  };
}

const secure = https.createServer(
  { key: fs.readFileSync(path.join(folder, 'server.key')), cert: fs.readFileSync(path.join(folder, 'server.crt')) },
  answer('https'),
);
const plain = http.createServer(answer('http'));
plain.on('connect', (request, client, head) => {
  log({ scheme: 'proxy', method: 'CONNECT', path: request.url });
  const upstream = net.connect(secure.address().port, '127.0.0.1', () => {
    client.write('HTTP/1.1 200 Connection established\r\n\r\n');
    upstream.write(head);
    upstream.pipe(client);
    client.pipe(upstream);
  });
  upstream.on('error', () => client.destroy());
  client.on('error', () => upstream.destroy());
});

const listen = (server) => new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port)));
const ports = { https: await listen(secure), http: await listen(plain) };
process.stdout.write(JSON.stringify(ports) + '\n');

const stop = () => process.exit(0);
process.stdin.on('end', stop);
process.stdin.on('close', stop);
process.stdin.resume();
process.on('SIGTERM', stop);
