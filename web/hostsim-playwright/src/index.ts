// A @playwright/test fixture around launchHostsim: each test gets its own
// simulated palette (`palette`, the page; `session`, the drive, the
// transcript and finish()), and a failed test gets the palette's screenshot,
// Playwright's trace, the transcript and the simulator's output attached.
//
//   import { test, expect } from '@tavro/hostsim-playwright';
//   test.use({ host: 'archicad', pageDir: 'dist', dialogs: { save: [{ cancel: true }] } });
//   test('saves', async ({ palette, session }) => { ... });

import type * as PlaywrightTest from '@playwright/test';
import type {
    Fixtures, Page, PlaywrightTestArgs, PlaywrightTestOptions, PlaywrightWorkerArgs, PlaywrightWorkerOptions, TestInfo,
} from '@playwright/test';

import { fromTestProject } from './fromTestProject';
import { type Dialogs, type Host, type HostsimSession, launchHostsim, type LaunchOptions } from './launch';

export * from './launch';
export { fromTestProject, lookupOrigins } from './fromTestProject';

// The runner's own copy: a second one is refused by Playwright.
const playwrightTest = fromTestProject<typeof PlaywrightTest>('@playwright/test');

export interface HostsimTestOptions {
    /** The palette's host (default "vectorworks"). */
    host: Host;
    /** The web app's folder (default: the simulator's demo page). */
    pageDir: string | undefined;
    /** Answers for the host's dialogs. */
    dialogs: Dialogs | undefined;
    /** The launcher's other options: hash, beforeLoad, args, timeoutSeconds, hostsim. */
    hostsimOptions: Omit<LaunchOptions, 'host' | 'pageDir' | 'dialogs' | 'chromium'>;
}

export interface HostsimTestFixtures {
    /** The simulator's session: drive, transcript, finish(). */
    session: HostsimSession;
    /** The palette's page, loaded, with the real plug-in behind its bridge. */
    palette: Page;
}

// What a failed test leaves to look at, each piece on its own: a page that is
// gone still leaves the transcript, a simulator that is gone its output.
async function attachFailure(session: HostsimSession, testInfo: TestInfo, tracing: boolean) {
    const screenshot = await session.page.screenshot({ timeout: 5000 }).catch(() => undefined);
    if (screenshot) await testInfo.attach('palette.png', { body: screenshot, contentType: 'image/png' });
    if (tracing) {
        const trace = testInfo.outputPath('hostsim-trace.zip');
        if (await session.page.context().tracing.stop({ path: trace }).then(() => true, () => false)) {
            await testInfo.attach('trace', { path: trace, contentType: 'application/zip' });
        }
    }
    const finished = session.finished() ?? await session.finish(false).catch(() => undefined);
    if (finished) {
        await testInfo.attach('transcript.json', {
            body: JSON.stringify(finished.transcript, null, 2), contentType: 'application/json',
        });
    }
    await testInfo.attach('hostsim output', { body: session.output(), contentType: 'text/plain' });
}

export const hostsimFixtures: Fixtures<HostsimTestFixtures & HostsimTestOptions, object,
    PlaywrightTestArgs & PlaywrightTestOptions, PlaywrightWorkerArgs & PlaywrightWorkerOptions> = {
    host: ['vectorworks', { option: true }],
    pageDir: [undefined, { option: true }],
    dialogs: [undefined, { option: true }],
    hostsimOptions: [{}, { option: true }],

    session: async ({ host, pageDir, dialogs, hostsimOptions, playwright }, use, testInfo) => {
        let tracing = false;
        const session = await launchHostsim({
            ...hostsimOptions, host, pageDir, dialogs, chromium: playwright.chromium,
            beforeLoad: async (page) => {
                // Before the first load, so that the trace holds it.
                tracing = await page.context().tracing.start({ screenshots: true, snapshots: true, title: testInfo.title })
                    .then(() => true, () => false);
                await hostsimOptions.beforeLoad?.(page);
            },
        });
        try {
            await use(session);
        } finally {
            if (testInfo.status !== testInfo.expectedStatus) await attachFailure(session, testInfo, tracing);
            else if (tracing) await session.page.context().tracing.stop().catch(() => {});
            await session.close();
        }
    },

    palette: async ({ session }, use) => {
        await use(session.page);
    },
};

/** Playwright's `test` with the palette's fixtures. */
export const test = playwrightTest.test.extend<HostsimTestFixtures & HostsimTestOptions>(hostsimFixtures);
/** Playwright's own `expect`. */
export const expect = playwrightTest.expect;
