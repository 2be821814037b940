// Serves a built page folder on 127.0.0.1 only: for a person (scripts/web.sh) and for the
// browser test and benchmark, which import `serve`.
//
//   node web/server.mjs [--port N] [FOLDER]     (default: build/wasm/web, port chosen freely)
import { createReadStream, promises as fs } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.png': 'image/png',
  '.css': 'text/css; charset=utf-8',
};

/// Starts serving `folder`; resolves to { server, url } once it listens. Port 0 lets the
/// system choose a free one. Only files inside `folder` are served.
export async function serve(folder, port = 0) {
  const root = path.resolve(folder);
  const server = http.createServer(async (request, response) => {
    try {
      const address = new URL(request.url, 'http://127.0.0.1');
      let file = path.normalize(path.join(root, decodeURIComponent(address.pathname)));
      if (file !== root && !file.startsWith(root + path.sep)) throw Object.assign(new Error('outside'), { code: 'ENOENT' });
      if ((await fs.stat(file)).isDirectory()) file = path.join(file, 'index.html');
      const stat = await fs.stat(file);
      response.writeHead(200, {
        'Content-Type': types[path.extname(file)] ?? 'application/octet-stream',
        'Content-Length': stat.size,
        'Cache-Control': 'no-cache',
      });
      if (request.method === 'HEAD') return response.end();
      createReadStream(file).pipe(response);
    } catch (error) {
      response.writeHead(error.code === 'ENOENT' || error.code === 'ENOTDIR' ? 404 : 500, { 'Content-Type': 'text/plain' });
      response.end(error.code === 'ENOENT' || error.code === 'ENOTDIR' ? 'not found\n' : 'error\n');
    }
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  let port = 0;
  let folder = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'build', 'wasm', 'web');
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--port') {
      port = Number(args[++i]);
      if (!Number.isInteger(port) || port < 0 || port > 65535) {
        console.error(`server: --port wants a port number, not '${args[i]}'`);
        process.exit(2);
      }
    } else if (args[i] === '-h' || args[i] === '--help') {
      console.log('node web/server.mjs [--port N] [FOLDER]: serves FOLDER (default build/wasm/web) on 127.0.0.1');
      process.exit(0);
    } else {
      folder = args[i];
    }
  }
  try {
    await fs.access(path.join(folder, 'index.html'));
  } catch {
    console.error(`server: ${path.join(folder, 'index.html')} does not exist: build the page first (scripts/web.sh)`);
    process.exit(1);
  }
  const { url } = await serve(folder, port);
  console.log(`Shearball is served at ${url} (127.0.0.1 only; Ctrl-C stops)`);
}
