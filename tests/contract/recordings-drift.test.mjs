// The shipped recordings of the recorded bridge are what today's plug-ins
// do: both sessions are recorded afresh with the real plug-ins and compared
// call by call. Normalised on both sides, as they differ between runs: the
// local-time timestamp in rendering file names ("2026-12-25 17-55-26").
// Nothing else varies (times and this machine's paths are not recorded).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const repository = new URL('../../', import.meta.url);
const kTimestamp = /\d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2}/g;
const normalised = (file) => JSON.parse(readFileSync(file, 'utf8').replace(kTimestamp, '<timestamp>'));

test('the shipped recordings match what the plug-ins answer today', () => {
  const folder = mkdtempSync(join(tmpdir(), 'tavro-recordings-'));
  try {
    execFileSync('bash', [new URL('scripts/record-bridge.sh', repository).pathname, folder], { stdio: 'inherit' });
    for (const host of ['vectorworks', 'archicad']) {
      const fresh = normalised(join(folder, `${host}.json`));
      const shipped = normalised(new URL(`web/host-bridge/recordings/${host}.json`, repository));
      const hint = `${host}: run scripts/record-bridge.sh when the change is meant`;
      assert.deepEqual(fresh.setup, shipped.setup, hint);
      assert.equal(fresh.calls.length, shipped.calls.length, hint);
      fresh.calls.forEach((call, i) => assert.deepEqual(call, shipped.calls[i], `${hint} (call ${i}, ${call.name})`));
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
