// A static web server on 127.0.0.1, for the browser version (scripts/web.sh) and its tests
// (tests/web/). Run as a program it serves one folder until stopped and prints its URL:
//   node tools/serve.mjs FOLDER [PORT]   (0 or none: a free port)
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.png': 'image/png', '.txt': 'text/plain' };

// Serves `routes` ({'/': folder, '/fixtures/': folder}) on 127.0.0.1 at that port (0: a free one).
export async function startServer(routes, port = 0) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    let pathname = decodeURIComponent(url.pathname);
    if (pathname.endsWith('/')) pathname += 'index.html';
    const prefix = Object.keys(routes).sort((a, b) => b.length - a.length).find((p) => pathname.startsWith(p));
    const root = routes[prefix];
    const file = path.resolve(root, '.' + pathname.substring(prefix.length - 1));
    if (!file.startsWith(path.resolve(root) + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404); res.end('not found'); return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                         'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((resolve, reject) => { server.once('error', reject); server.listen(port, '127.0.0.1', resolve); });
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((r) => { server.close(r); server.closeAllConnections(); }),
  };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [folder, port] = process.argv.slice(2);
  const server = await startServer({ '/': folder }, Number(port || 0));
  console.log(`Citadelskyguard in the browser: ${server.url}/`);
  process.on('SIGINT', async () => { await server.close(); process.exit(0); });
}
