// A static web server on 127.0.0.1 for the page's tests and benchmark: the page's folder at /,
// and other folders under names of their own (/fixtures/...). The port is whatever free one
// the system gives. Only GET and HEAD, only files inside the folders served.
import fs from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.wasm': 'application/wasm',
};

async function answer(roots, request, response) {
  const url = new URL(request.url, 'http://127.0.0.1');
  let pathname = decodeURIComponent(url.pathname);
  roots.requests.push(`${request.method} ${pathname}`);
  if (pathname.endsWith('/'))
    pathname += 'index.html';
  const mount = Object.keys(roots.folders).filter(m => pathname.startsWith(m)).sort((a, b) => b.length - a.length)[0];
  const root = roots.folders[mount];
  const file = path.resolve(root, '.' + pathname.slice(mount.length - 1));
  if (request.method !== 'GET' && request.method !== 'HEAD')
    return response.writeHead(405).end();
  if (file !== root && !file.startsWith(root + path.sep))
    return response.writeHead(404).end();
  try {
    const bytes = await fs.readFile(file);
    response.writeHead(200, { 'content-type': kTypes[path.extname(file)] ?? 'application/octet-stream',
                              'content-length': bytes.length, 'cache-control': 'no-store' });
    response.end(request.method === 'HEAD' ? undefined : bytes);
  } catch {
    response.writeHead(404).end();
  }
}

// folders: {'/': pageDir, '/fixtures/': dir, ...}. Returns {url, requests, close}, where
// requests lists every request so far as 'METHOD /path'.
export async function serve(folders) {
  const resolved = {
    folders: Object.fromEntries(Object.entries(folders).map(([m, d]) => [m, path.resolve(d)])),
    requests: [],
  };
  const server = http.createServer((request, response) => {
    answer(resolved, request, response).catch(() => response.writeHead(500).end());
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    requests: resolved.requests,
    close: () => new Promise(resolve => {
      server.closeAllConnections();
      server.close(resolve);
    }),
  };
}
