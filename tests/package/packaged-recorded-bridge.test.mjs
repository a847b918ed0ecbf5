// The recorded bridge as the simulator package ships it, in a copy of the
// unpacked package outside any checkout: its shipped recordings load, and a
// session recorded with the packaged simulator (--record-bridge) replays in
// a unit test's window as a team's own recording would.
//   TAVRO_UNPACKED=<unpacked package folder> node --test packaged-recorded-bridge.test.mjs

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { Window } from 'happy-dom';

test('a session recorded with the packaged simulator replays with the packaged mock', { timeout: 120_000 }, async (t) => {
  const unpacked = process.env.TAVRO_UNPACKED;
  assert.ok(unpacked, 'TAVRO_UNPACKED names the unpacked package');
  const scratch = mkdtempSync(path.join(tmpdir(), 'tavro-packaged-mock-'));
  t.after(() => rmSync(scratch, { recursive: true, force: true }));
  const copy = path.join(scratch, path.basename(unpacked));
  cpSync(unpacked, copy, { recursive: true });

  const mock = await import(pathToFileURL(path.join(copy, 'web/host-bridge/mock.js')).href);
  for (const host of ['vectorworks', 'archicad']) assert.equal(mock.shippedRecording(host).host, host);

  const session = path.join(copy, 'web/host-bridge/recordings/session');
  const file = path.join(scratch, 'own.json');
  execFileSync(path.join(copy, 'hostsim/tavro-hostsim'),
    ['archicad', '--offline', '--page-dir', session, '--dialogs', path.join(session, 'dialogs.json'), '--record-bridge', file],
    { stdio: ['ignore', 'ignore', 'inherit'] });
  const recording = JSON.parse(readFileSync(file, 'utf8'));

  const window = new Window();
  t.after(() => window.happyDOM.close());
  const bridge = mock.installRecordedBridge(window, { host: 'archicad', recording });
  assert.equal(await window.ACAPI.registerAppRequest(), true);
  assert.equal(window.sessionStorage.getItem('ParentAppVersion'), 'Archicad 28');
  await window.ACAPI.openUrlExternalBrowser('file:///C:/Windows');
  assert.deepEqual(bridge.reports,
    ['open url external browser error: Only http, https and mailto addresses can be opened., location: 402']);
});
