// A session that stays open until its test process is killed (run by
// packaged-fixture.test.mjs with TAVRO_HOLD_FILE): it writes where its folder
// and simulator are, then waits.
import { writeFileSync } from 'node:fs';

import { test } from '@tavro/hostsim-playwright';

// "#manual": the demo's own scripted run would end the session before the
// test holds it.
test.use({ hostsimOptions: { hash: '#manual' } });

test('held session', async ({ palette, session }) => {
    test.skip(!process.env.TAVRO_HOLD_FILE, 'only when a test kills us');
    test.setTimeout(0);
    await palette.waitForFunction(() => typeof window.ACAPI === 'object' || typeof window.tavroIntegrator === 'object');
    writeFileSync(process.env.TAVRO_HOLD_FILE!, JSON.stringify({ folder: session.folder, pid: session.pid, worker: process.pid }));
    await new Promise(() => {});
});
