// The Playwright helper as the simulator package ships it, in a copy of the
// unpacked package outside any checkout: it finds the simulator, plug-ins and
// demo page beside itself, and playwright-core in the project the test runs
// from (the working folder), as a web team's test would.
//   TAVRO_UNPACKED=<unpacked package folder> node --test packaged-helper.test.mjs

import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

test('the packaged helper drives the packaged simulator', { timeout: 120_000 }, async (t) => {
  const unpacked = process.env.TAVRO_UNPACKED;
  assert.ok(unpacked, 'TAVRO_UNPACKED names the unpacked package');
  const scratch = mkdtempSync(path.join(tmpdir(), 'tavro-packaged-helper-'));
  t.after(() => rmSync(scratch, { recursive: true, force: true }));
  const copy = path.join(scratch, path.basename(unpacked));
  cpSync(unpacked, copy, { recursive: true });

  const helper = await import(pathToFileURL(path.join(copy, 'web/hostsim-playwright/dist/launch.js')).href);
  assert.equal(helper.defaultHostsim, path.join(copy, 'hostsim/tavro-hostsim'));

  const session = await helper.launchHostsim({ host: 'archicad', hash: '#manual' });
  t.after(() => session.close());
  await session.page.click('button[data-action=registerAppRequest]');
  await session.page.locator('#ParentAppVersion').filter({ hasText: 'Archicad 28' }).waitFor();
  const { exitCode, transcript } = await session.finish(true);
  assert.equal(exitCode, 0, session.output());
  assert.equal(transcript.plugin, path.join(copy, 'archicad/Tavro.so'));
  assert.equal(transcript.pageFolder, path.join(copy, 'hostsim/demo'));
});
