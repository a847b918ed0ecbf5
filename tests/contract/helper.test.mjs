// The Playwright helper when the simulator cannot start or dies: a test gets
// an error naming the cause instead of hanging, and no folder is left.
// A test process that dies leaves no simulator, Chromium or folder behind.
// TAVRO_HELPER_CASE=start|taken|killed|loopback|token|beforeload|finish|orphaned
// picks one case (default: all).

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { request as httpRequest } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createServer } from 'node:net';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { listeningSocketsBelow, processes, withDescendants } from '../support/processes.mjs';
import { launchHostsim } from '../../web/hostsim-playwright/dist/launch.js';

const only = process.env.TAVRO_HELPER_CASE;

// The helper's session folders go into a temporary folder of this run alone,
// so that sessions running beside it cannot hide a leftover.
const ownTmp = mkdtempSync(path.join(tmpdir(), 'tavro-helper-test-'));
process.env.TMPDIR = ownTmp;
test.after(() => rmSync(ownTmp, { recursive: true, force: true }));

test('a simulator that cannot start is reported with its reason', { skip: only && only !== 'start' }, async () => {
  await assert.rejects(launchHostsim({ host: 'vectorworks', pageDir: '/nonexistent/page' }),
    /exited \(64\) before its page was ready:[\s\S]*the page folder \/nonexistent\/page does not exist/);
  assert.deepEqual(readdirSync(ownTmp), []);
});

test('a DevTools port that is taken is reported before Chromium starts', { skip: only && only !== 'taken' }, async () => {
  const holder = createServer();
  await new Promise((resolve) => holder.listen(0, '127.0.0.1', () => resolve(undefined)));
  const port = /** @type {import('node:net').AddressInfo} */ (holder.address()).port;
  try {
    const started = Date.now();
    await assert.rejects(launchHostsim({ host: 'archicad', debuggingPort: port }),
      new RegExp(`exited \\(2\\) before its page was ready:[\\s\\S]*the DevTools port 127\\.0\\.0\\.1:${port} is taken`));
    assert.ok(Date.now() - started < 20_000, 'at once, not at the session timeout');
    assert.deepEqual(readdirSync(ownTmp), []);
  } finally {
    holder.close();
  }
});

test('a killed simulator fails the session instead of hanging it', { skip: only && only !== 'killed', timeout: 60_000 },
  async () => {
    const session = await launchHostsim({ host: 'vectorworks', hash: '#manual' });
    const folder = path.dirname(session.root);
    try {
      process.kill(/** @type {number} */ (session.pid), 'SIGKILL');
      // Chromium goes with the simulator; the page is gone for the test.
      await assert.rejects(session.finish(true));
    } finally {
      await session.close();
    }
    assert.equal(existsSync(folder), false);
  });

// Listening sockets of /proc/net/tcp{,6} on a port, as their local addresses
// in the kernel's hexadecimal form.
function listeners(port) {
  const found = [];
  for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
    if (!existsSync(table)) continue;
    for (const line of readFileSync(table, 'utf8').split('\n').slice(1)) {
      const [, local, , state] = line.trim().split(/\s+/);
      if (!local || state !== '0A') continue;
      const [address, hexPort] = local.split(':');
      if (parseInt(hexPort, 16) === port) found.push(address);
    }
  }
  return found;
}

test('the DevTools port listens on the loopback interface alone', { skip: only && only !== 'loopback', timeout: 60_000 },
  async () => {
    const session = await launchHostsim({ host: 'archicad', hash: '#manual' });
    try {
      const endpoint = /^tavro-hostsim: devtools ws:\/\/127\.0\.0\.1:(\d+)\//m.exec(session.output());
      assert.ok(endpoint, session.output());
      const addresses = listeners(Number(endpoint[1]));
      assert.notDeepEqual(addresses, [], 'something listens on the port');
      // 127.0.0.1, as IPv4 or IPv4-mapped IPv6, or ::1; never 0.0.0.0 or ::.
      const loopback = ['0100007F', '0000000000000000FFFF00000100007F', '00000000000000000000000001000000'];
      for (const address of addresses) assert.ok(loopback.includes(address), `listening on ${address}`);
      assert.equal((await session.finish(true)).exitCode, 0);
    } finally {
      await session.close();
    }
  });

// The status an HTTP request gets, a WebSocket upgrade included (101).
function statusOf(/** @type {number} */ port, /** @type {string} */ target, /** @type {Record<string, string>} */ headers) {
  return new Promise((resolve, reject) => {
    const request = httpRequest({ host: '127.0.0.1', port, path: target, setHost: false, headers: {
      Connection: 'Upgrade', Upgrade: 'websocket', 'Sec-WebSocket-Version': '13',
      'Sec-WebSocket-Key': 'dGhlIHNhbXBsZSBub25jZQ==', ...headers } });
    request.on('upgrade', (_response, socket) => { socket.destroy(); resolve(101); });
    request.on('response', (response) => { response.resume(); resolve(response.statusCode); });
    request.on('error', reject);
    request.end();
  });
}

test('only the printed DevTools address gets in, and Chromium listens on no port', { skip: only && only !== 'token', timeout: 60_000 },
  async () => {
    const session = await launchHostsim({ host: 'vectorworks', hash: '#manual' });
    try {
      const printed = /^tavro-hostsim: devtools ws:\/\/127\.0\.0\.1:(\d+)(\/devtools\/browser\/([0-9a-f]{48}))$/m.exec(session.output());
      assert.ok(printed, session.output());
      const port = Number(printed[1]);
      const [, , path_, token] = printed;
      const host = `127.0.0.1:${port}`;
      const rows = [
        ['/json/version', { Host: host }, 404],
        ['/json/list', { Host: host }, 404],
        [`/devtools/browser/${'0'.repeat(48)}`, { Host: host }, 404],
        [`/devtools/page/${token}`, { Host: host }, 404],
        [path_, { Host: `evil.example:${port}` }, 403],
        [path_, { Host: host, Origin: 'http://evil.example' }, 403],
      ];
      for (const [target, headers, status] of rows) {
        assert.equal(await statusOf(port, /** @type {string} */ (target), /** @type {Record<string, string>} */ (headers)),
          status, `${target} ${JSON.stringify(headers)}`);
      }
      assert.deepEqual(listeningSocketsBelow(/** @type {number} */ (session.pid)), [], 'Chromium listens on a port');
      // The helper's own connection, through the token, still drives the palette.
      assert.equal(await session.page.evaluate(() => typeof window.tavroIntegrator), 'object');
      const { exitCode, transcript } = await session.finish(true);
      assert.equal(exitCode, 0);
      assert.equal(JSON.stringify(transcript).includes(token), false, 'the token is in the transcript');
    } finally {
      await session.close();
    }
  });

test('beforeLoad runs before the first load: its init scripts and routes reach the first document',
  { skip: only && only !== 'beforeload', timeout: 60_000 }, async () => {
    const session = await launchHostsim({ host: 'archicad', hash: '#manual', beforeLoad: async (page) => {
      await page.addInitScript(() => {
        // What the page looked like when the init script ran: before the demo's own script.
        /** @type {any} */ (window).initScriptSaw = `${document.readyState} ${typeof window.dispatchWebViewEvent}`;
      });
      await page.route('**/style.css', (route) => route.fulfill({ contentType: 'text/css',
        body: 'body { outline: 7px solid rgb(1, 2, 3); }' }));
    } });
    try {
      const { page } = session;
      assert.equal(await page.evaluate(() => /** @type {any} */ (window).initScriptSaw), 'loading undefined');
      assert.equal(await page.evaluate(() => getComputedStyle(document.body).outlineColor), 'rgb(1, 2, 3)');
      assert.equal(await page.evaluate(() => typeof window.dispatchWebViewEvent), 'function', 'the demo ran too');
    } finally {
      await session.close();
    }
  });

// [host, the argument of finish(), exit code]
const endings = [
  ['vectorworks', undefined, 0],  // as the README shows it
  ['archicad', true, 0],
  ['archicad', false, 1],
];

test('finish() ends the session ok unless told otherwise', { skip: only && only !== 'finish', timeout: 120_000 },
  async (t) => {
    for (const [host, ok, code] of endings) {
      await t.test(`${host}: finish(${ok ?? ''})`, async () => {
        const session = await launchHostsim({ host: /** @type {'vectorworks' | 'archicad'} */ (host), hash: '#manual' });
        try {
          const { exitCode, transcript } = await session.finish(/** @type {boolean | undefined} */ (ok));
          assert.equal(exitCode, code, session.output());
          assert.equal(transcript.result.exitCode, code);
          assert.deepEqual(session.finished()?.transcript, transcript);
        } finally {
          await session.close();
        }
      });
    }
  });

const orphan = fileURLToPath(new URL('orphan.mjs', import.meta.url));

// How the test process ends without closing its session.
const deaths = [
  ['killed with SIGKILL', 'wait'],
  ['exits without close()', 'exit'],
  ['crashes with an uncaught exception', 'throw'],
];

test('a test process that dies leaves no simulator, Chromium or folder 10 s later',
  { skip: only && only !== 'orphaned', timeout: 120_000 }, async (t) => {
    for (const [death, how] of deaths) {
      await t.test(death, async () => {
        const child = spawn(process.execPath, [orphan, how], { stdio: ['ignore', 'pipe', 'inherit'] });
        const ended = new Promise((resolve) => child.on('exit', resolve));
        const line = await new Promise((resolve, reject) => {
          let text = '';
          child.stdout.setEncoding('utf8').on('data', (chunk) => {
            text += chunk;
            if (text.includes('\n')) resolve(text.slice(0, text.indexOf('\n')));
          });
          child.on('exit', (code) => reject(new Error(`the test process ended (${code}) before its session was up`)));
        });
        const { folder, pid } = JSON.parse(/** @type {string} */ (line));
        const left = withDescendants(pid);
        assert.ok(left.length > 2, 'the simulator and its Chromium run');
        if (how === 'wait') child.kill('SIGKILL');
        await ended;
        let alive = left;
        for (let waited = 0; waited < 10_000 && (alive.length || existsSync(folder)); waited += 250) {
          await new Promise((resolve) => setTimeout(resolve, 250));
          const now = processes();
          alive = left.filter((p) => now.has(p));
        }
        assert.deepEqual(alive, [], 'still running');
        assert.equal(existsSync(folder), false, `${folder} is left`);
      });
    }
  });
