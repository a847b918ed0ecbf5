// The @playwright/test fixture as a web team's runner uses it: a failed test
// carries the palette's screenshot, Playwright's trace, the session's
// transcript and the simulator's output; a passing one carries none; no
// session folder is left either way.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const cli = fileURLToPath(new URL('../../node_modules/@playwright/test/cli.js', import.meta.url));
const ours = ['palette.png', 'trace', 'transcript.json', 'hostsim output'];

test('a failed test carries what happened in the palette', { timeout: 180_000 }, (t) => {
  const scratch = mkdtempSync(path.join(tmpdir(), 'tfx-'));
  t.after(() => rmSync(scratch, { recursive: true, force: true }));
  // Short: Chromium's socket path below the simulator's folder has a limit.
  const sessions = scratch;
  const report = path.join(scratch, 'report.json');
  const run = spawnSync(process.execPath, [cli, 'test', '-c', path.join(here, 'fixture'), '--output', path.join(scratch, 'out')],
    { env: { ...process.env, TMPDIR: sessions, PLAYWRIGHT_JSON_OUTPUT_NAME: report }, encoding: 'utf8' });
  assert.equal(run.status, 1, `${run.stdout}\n${run.stderr}`);
  const results = JSON.parse(readFileSync(report, 'utf8'));
  const cases = results.suites.flatMap(function flat(suite) {
    return [...(suite.specs ?? []), ...(suite.suites ?? []).flatMap(flat)];
  });
  const outcomes = cases.flatMap((testCase) => testCase.tests.map((entry) => ({
    title: testCase.title, host: entry.projectName, result: entry.results.at(-1) })));
  assert.equal(outcomes.length, 4);
  for (const { title, host, result } of outcomes) {
    const attached = Object.fromEntries(result.attachments.filter((a) => ours.includes(a.name)).map((a) => [a.name, a]));
    if (title === 'passes after Register') {
      assert.equal(result.status, 'passed', `${host}: ${JSON.stringify(result.errors)}`);
      assert.deepEqual(Object.keys(attached), [], `${host}: a passing test carries nothing of ours`);
      continue;
    }
    assert.equal(result.status, 'failed', host);
    assert.deepEqual(Object.keys(attached).sort(), [...ours].sort(), `${host}: ${JSON.stringify(result.errors).slice(0, 2000)}`);
    const bytes = (a) => a.path ? readFileSync(a.path) : Buffer.from(a.body, 'base64');
    assert.deepEqual([...bytes(attached['palette.png']).subarray(0, 4)], [0x89, 0x50, 0x4e, 0x47], `${host}: a PNG`);
    assert.deepEqual([...bytes(attached.trace).subarray(0, 2)], [0x50, 0x4b], `${host}: a zip`);
    const transcript = JSON.parse(bytes(attached['transcript.json']).toString('utf8'));
    assert.equal(transcript.host, host);
    assert.deepEqual(transcript.log.filter((entry) => entry.kind === 'bridgeCall').map((entry) => entry.name.split('.').pop()),
      ['registerAppRequest'], `${host}: the transcript of this test's session`);
    assert.match(bytes(attached['hostsim output']).toString('utf8'), /^tavro-hostsim: devtools ws:/m);
  }
  // Playwright keeps its own things there; the sessions' folders are ours.
  assert.deepEqual(readdirSync(sessions).filter((name) => name.startsWith('tavro-playwright-')), [], 'a session folder is left');
});
