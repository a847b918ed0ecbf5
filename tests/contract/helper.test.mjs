// The Playwright helper when the simulator cannot start or dies: a test gets
// an error naming the cause instead of hanging, and no folder is left.
// TAVRO_HELPER_CASE=start|killed picks one case (default: both).

import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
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
