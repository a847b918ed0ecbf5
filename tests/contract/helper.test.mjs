// The Playwright helper when the simulator cannot start or dies: a test gets
// an error naming the cause instead of hanging, and no folder is left.
// TAVRO_HELPER_CASE=start|taken|killed|loopback picks one case (default: all).

import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createServer } from 'node:net';
import { test } from 'node:test';

import { launchHostsim } from '../../web/hostsim-playwright/index.js';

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
