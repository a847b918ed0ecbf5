// A web team's suite with the fixture, from the unpacked simulator package
// alone: the package copied out of the checkout, a project of its own with
// its own Playwright, the fixture linked in as `npm install <folder>` links
// it, the runner started from another folder. Then the same suite killed
// with SIGKILL while a session is open leaves no simulator, Chromium or
// folder 10 s later.
//   TAVRO_UNPACKED=<unpacked package folder> node --test packaged-fixture.test.mjs

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { processes, withDescendants } from '../support/processes.mjs';

const checkout = fileURLToPath(new URL('../..', import.meta.url));
const unpacked = process.env.TAVRO_UNPACKED;

// Short: Chromium's socket path below a session's folder has a limit.
const scratch = mkdtempSync(path.join(tmpdir(), 'tpf-'));
test.after(() => rmSync(scratch, { recursive: true, force: true }));
const sessions = path.join(scratch, 't');
const project = path.join(scratch, 'suite');

function makeProject() {
  assert.ok(unpacked, 'TAVRO_UNPACKED names the unpacked package');
  const copy = path.join(scratch, 'pkg');
  cpSync(unpacked, copy, { recursive: true });
  mkdirSync(sessions);
  mkdirSync(path.join(project, 'node_modules/@tavro'), { recursive: true });
  writeFileSync(path.join(project, 'package.json'), JSON.stringify({ name: 'web-team-suite', private: true }));
  // The project's own Playwright: a copy, as npm would install it.
  for (const name of ['@playwright/test', 'playwright', 'playwright-core']) {
    cpSync(path.join(checkout, 'node_modules', name), path.join(project, 'node_modules', name), { recursive: true, dereference: true });
  }
  for (const name of ['hostsim-playwright', 'host-bridge']) {
    symlinkSync(path.join(copy, 'web', name), path.join(project, 'node_modules/@tavro', name));
  }
  const tests = path.join(project, 'tests');
  mkdirSync(tests);
  for (const file of ['playwright.config.ts', 'demo-palette.test.ts']) {
    cpSync(path.join(checkout, 'examples/playwright/fixture', file), path.join(project, file === 'playwright.config.ts' ? file : `tests/${file}`));
  }
  cpSync(path.join(checkout, 'tests/package/fixture-suite/held-session.test.ts'), path.join(tests, 'held-session.test.ts'));
}

// The runner as `npx playwright test` starts it, from the scratch folder (no
// Playwright there), the checkout's simulator out of reach.
function runSuite(args, extra = {}) {
  const env = { ...process.env, TMPDIR: sessions, CI: '1', PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD: '1', ...extra };
  delete env.TAVRO_HOSTSIM;
  delete env.NODE_PATH;
  const child = spawn(process.execPath, [path.join(project, 'node_modules/@playwright/test/cli.js'), 'test',
    '-c', path.join(project, 'playwright.config.ts'), '--output', path.join(scratch, 'results'), ...args],
  { cwd: scratch, env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.setEncoding('utf8').on('data', (text) => { output += text; });
  child.stderr.setEncoding('utf8').on('data', (text) => { output += text; });
  const ended = new Promise((resolve) => child.on('close', (code) => resolve(code)));
  return { child, ended, output: () => output };
}

test('a web team\'s fixture suite runs both palettes from the package', { timeout: 240_000 }, async () => {
  makeProject();
  const run = runSuite([]);
  const code = await run.ended;
  assert.equal(code, 0, run.output());
  assert.match(run.output(), /\b6 passed\b/);
  assert.match(run.output(), /\b2 skipped\b/, 'the held sessions wait for a killer only');
  assert.deepEqual(readdirSync(sessions).filter((name) => name.startsWith('tavro-playwright-')), []);
});

// Which process of the suite is killed: the runner the team started, or the
// worker that holds the session.
const victims = ['runner', 'worker'];

test('killing the suite leaves no simulator, Chromium or folder 10 s later', { timeout: 240_000 }, async (t) => {
  for (const victim of victims) {
    await t.test(`kill -9 the ${victim}`, async () => {
      const hold = path.join(scratch, `hold-${victim}.json`);
      const run = runSuite(['--project', 'archicad', '--grep', 'held session'], { TAVRO_HOLD_FILE: hold });
      for (let waited = 0; !existsSync(hold); waited += 100) {
        assert.ok(waited < 90_000, `no session came up:\n${run.output()}`);
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      await new Promise((resolve) => setTimeout(resolve, 100));  // the whole line written
      const { folder, pid, worker } = JSON.parse(readFileSync(hold, 'utf8'));
      const left = withDescendants(pid);
      assert.ok(left.length > 2, 'the simulator and its Chromium run');
      assert.ok(existsSync(folder));
      process.kill(victim === 'runner' ? /** @type {number} */ (run.child.pid) : worker, 'SIGKILL');
      let alive = left;
      for (let waited = 0; waited < 10_000 && (alive.length || existsSync(folder)); waited += 250) {
        await new Promise((resolve) => setTimeout(resolve, 250));
        const now = processes();
        alive = left.filter((p) => now.has(p));
      }
      assert.deepEqual(alive, [], `still running 10 s later:\n${run.output()}`);
      assert.equal(existsSync(folder), false, `${folder} is left`);
      if (victim === 'worker') await run.ended; else run.child.kill('SIGKILL');
    });
  }
});
