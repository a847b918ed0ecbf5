// The Playwright helper when the simulator cannot start or dies: a test gets
// an error naming the cause instead of hanging, and no folder is left.
// TAVRO_HELPER_CASE=start|killed picks one case (default: both).

import assert from 'node:assert/strict';
import { existsSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { launchHostsim } from '../../web/hostsim-playwright/index.js';

const only = process.env.TAVRO_HELPER_CASE;
const sessionFolders = () => readdirSync(tmpdir()).filter((name) => name.startsWith('tavro-playwright-vectorworks-'));

test('a simulator that cannot start is reported with its reason', { skip: only && only !== 'start' }, async () => {
  const before = sessionFolders();
  await assert.rejects(launchHostsim({ host: 'vectorworks', pageDir: '/nonexistent/page' }),
    /exited \(64\) before its page was ready:[\s\S]*the page folder \/nonexistent\/page does not exist/);
  assert.deepEqual(sessionFolders().filter((name) => !before.includes(name)), []);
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
